#!/usr/bin/env python3
"""Sound-to-picture offset of a recorded flash-and-beep clip.

The player (flash_beep) turns a window white when the sound server plays the
start of a 1 kHz beep, once a period (a second, unless told otherwise).
For every beep found in the file's sound, the flash nearest to it in the
picture is paired with it and the offset beep minus flash (ms) is taken; a
positive offset means the sound comes later than the picture.  Times come from
the container's own stamps (FFmpeg's movie/amovie sources), so both streams are
measured on the file's one time line.

A flash can only show in the first picture grabbed after it, so single
seconds step a whole frame off the rest when the grabs fall just before the
flash.  Those steps are what the spread shows; they are no drift.  The
drift is therefore the slope of a straight line fitted to the seconds within
half a frame of the median offset, with its standard error; frame_steps
counts the seconds set aside.

Usage: avsync_analyse.py FILE CROP
  CROP  w:h:x:y of a part of the screen inside the flashing window
Prints: count=N offset_ms=MEAN spread_ms=MAX-MIN stddev_ms=S
        drift_ms_per_h=SLOPE drift_stderr_ms_per_h=E frame_steps=K
        first_offset_ms=O
        offsets=o1,o2,...
"""
import math
import subprocess
import sys

QUIET_BEFORE_ONSET = 0.2   # s of quiet or dark before an onset counts
PAIR_LIMIT = 0.5           # s: a flash further from its beep is not its own


def probe(graph, key, value_only=False):
    """(time, value) for every frame the lavfi graph puts out that has the
    key; with value_only the frames' times are not asked for."""
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-f", "lavfi", graph, "-show_entries",
         ("frame_tags=" if value_only else "frame=pts_time:frame_tags=") + key, "-of", "csv=p=0"],
        check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        parts = ["0"] + line.split(",") if value_only else line.split(",")
        if len(parts) < 2 or parts[0] in ("", "N/A") or parts[1] == "":
            continue  # a frame without the key
        value = float(parts[1])
        rows.append((float(parts[0]), value))
    return rows


def onsets(rows, threshold):
    """Times where the value rises above threshold after a quiet stretch."""
    found = []
    last_high = -math.inf
    for time, value in rows:
        if value > threshold:
            if time - last_high > QUIET_BEFORE_ONSET:
                found.append(time)
            last_high = time
    return found


def escape(path):
    # Inside a filter graph ':' ',' and quotes are special; the path is quoted.
    return "'" + path.replace("\\", "\\\\").replace("'", "'\\''") + "'"


def fit(times, values):
    n = len(times)
    mt = sum(times) / n
    mv = sum(values) / n
    stt = sum((t - mt) ** 2 for t in times)
    if n < 3 or stt == 0:
        return 0.0, float("nan")
    slope = sum((t - mt) * (v - mv) for t, v in zip(times, values)) / stt
    residual = sum((v - mv - slope * (t - mt)) ** 2 for t, v in zip(times, values))
    stderr = math.sqrt(residual / (n - 2) / stt)
    return slope, stderr


def frame_ms(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=avg_frame_rate",
         "-of", "csv=p=0", path], check=True, capture_output=True, text=True).stdout.strip()
    num, _, den = out.partition("/")
    rate = float(num) / float(den or 1) if float(num or 0) > 0 else 30.0
    return 1000.0 / rate


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, crop = sys.argv[1], sys.argv[2]
    # The end of each silence is a beep's onset, found to the sample.
    beeps = [value for _, value in probe(
        "amovie=%s,silencedetect=n=-30dB:d=%s" % (escape(path), QUIET_BEFORE_ONSET),
        "lavfi.silence_end", value_only=True)]
    picture = probe("movie=%s,crop=%s,signalstats" % (escape(path), crop), "lavfi.signalstats.YAVG")
    if not beeps or not picture:
        sys.exit("no beep or no picture in " + path)
    lumas = [v for _, v in picture]
    flashes = onsets(picture, (min(lumas) + max(lumas)) / 2)
    times, offsets = [], []
    for beep in beeps:
        nearest = min(flashes, key=lambda f: abs(f - beep), default=None)
        if nearest is not None and abs(nearest - beep) < PAIR_LIMIT:
            times.append(beep)
            offsets.append((beep - nearest) * 1000.0)
    if len(offsets) < 3:
        sys.exit("only %d beep and flash pairs found in %s" % (len(offsets), path))
    mean = sum(offsets) / len(offsets)
    stddev = math.sqrt(sum((o - mean) ** 2 for o in offsets) / len(offsets))
    median = sorted(offsets)[len(offsets) // 2]
    steady = [(t, o) for t, o in zip(times, offsets) if abs(o - median) < frame_ms(path) / 2]
    slope, stderr = fit([t for t, _ in steady], [o for _, o in steady])
    print("count=%d offset_ms=%.1f spread_ms=%.1f stddev_ms=%.1f drift_ms_per_h=%.0f "
          "drift_stderr_ms_per_h=%.0f frame_steps=%d first_offset_ms=%.1f"
          % (len(offsets), mean, max(offsets) - min(offsets), stddev, slope * 3600,
             stderr * 3600, len(offsets) - len(steady), offsets[0]))
    print("offsets=" + ",".join("%.0f" % o for o in offsets))


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# The evidence summary of an hour of 1920x1080 video at the recorder's 15
# frames a second (H.264, a key picture every 250 frames: 20-second pieces of
# test picture joined without re-encoding), against ffmpeg taking a picture
# at each of the same times (input seeking, one picture, scaled to the same
# size), in the same run, both reading from the page cache.  Prints
#   summary_seconds_per_hour=S reference_seconds_per_hour=R summary_over_reference=Q
#   pictures=N four_hours_over_one=L
# where L is the summary of four hours (same page budget, so a sparser
# interval) over that of one: the cost follows the pictures, not the length.
# Usage: bench/pdf_summary_vs_ffmpeg.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench="$build/bench_pdf_summary"
[ -x "$bench" ] || { echo "build it first (cmake --build $build --target bench_pdf_summary)" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "pdftotext (poppler-utils) is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrisk-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=1920x1080:rate=15 -t 20 -c:v libx264 -preset superfast \
    -tune zerolatency -g 250 -pix_fmt yuv420p -threads 2 "$work/piece.mkv"
for i in $(seq 180); do echo "file 'piece.mkv'"; done >"$work/hour.txt"
for i in $(seq 720); do echo "file 'piece.mkv'"; done >"$work/four.txt"
ffmpeg -loglevel error -y -f concat -safe 0 -i "$work/hour.txt" -c copy "$work/hour.mkv"
ffmpeg -loglevel error -y -f concat -safe 0 -i "$work/four.txt" -c copy "$work/four.mkv"
cat "$work/hour.mkv" "$work/four.mkv" >/dev/null

now() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }

# The program's own timing covers the summary alone (the hash is the report's).
cd "$build"  # the CJK font lies beside the binaries
hour=$("$bench" "$work/hour.mkv" | sed -n 's/.*summary_seconds=\([0-9.]*\).*/\1/p')
four=$("$bench" "$work/four.mkv" | sed -n 's/.*summary_seconds=\([0-9.]*\).*/\1/p')

# The file times of the pictures the summary shows, as its captions state them.
mapfile -t times < <(pdftotext -enc UTF-8 "$work/hour.mkv.pdf" - |
    sed -n 's/^文件内 \([0-9]*\):\([0-9]*\):\([0-9]*\)\.\([0-9]\)$/\1 \2 \3 \4/p' |
    awk '{ printf "%d.%d\n", $1 * 3600 + $2 * 60 + $3, $4 }')
# ffmpeg's seek before its input: it decodes from the key picture to the
# time, one process a picture, on one thread as the summary's decoder.
start=$(now)
for t in "${times[@]}"; do
    ffmpeg -loglevel error -y -threads 1 -ss "$t" -i "$work/hour.mkv" -frames:v 1 \
        -vf scale=480:270 -q:v 3 "$work/ref.jpg"
done
exact=$(seconds_since "$start")

awk -v s="$hour" -v r="$exact" -v f="$four" -v n="${#times[@]}" 'BEGIN {
    printf "summary_seconds_per_hour=%.2f reference_seconds_per_hour=%.2f summary_over_reference=%.3f\n", s, r, s / r
    printf "pictures=%d four_hours_over_one=%.2f\n", n, f / s
}'

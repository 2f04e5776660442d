/*
 * Reads media files through ffprobe and ffmpeg: stream and format facts from ffprobe's JSON, a
 * mean audio level from ffmpeg's volumedetect report, and small grey thumbnails as raw bytes. When
 * a tool fails, the result falls back to defaults, to a silence floor or to a shorter list; no
 * error is raised.
 */
#include "TestServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tavrisk::test {
namespace {

// "30000/1001" gives 29.97. Text without exactly one slash is parsed as a plain number, and a zero
// or unparseable denominator gives 0.
double parseRate(const QString& fraction) {
    const QStringList parts = fraction.split('/');
    if (parts.size() != 2) return fraction.toDouble();
    const double den = parts[1].toDouble();
    return den > 0 ? parts[0].toDouble() / den : 0;
}

void readVideo(const QJsonObject& stream, MediaInfo& info) {
    info.videoCodec = stream["codec_name"].toString();
    info.width = stream["width"].toInt();
    info.height = stream["height"].toInt();
    // Millisecond time bases (Matroska, FLV) make the average read as 1000/33;
    // the real base rate is what the stream was written at.
    info.videoFps = parseRate(stream["r_frame_rate"].toString());
    // The average rate is used only when r_frame_rate is missing or "0/0", both of which parseRate
    // turns into 0.
    if (info.videoFps <= 0) info.videoFps = parseRate(stream["avg_frame_rate"].toString());
    // ffprobe writes the count as a JSON string, present only with -count_packets; when it is
    // absent, videoFrames keeps its default.
    const QString packets = stream["nb_read_packets"].toString();
    if (!packets.isEmpty()) info.videoFrames = packets.toLongLong();
}

void readAudio(const QJsonObject& stream, MediaInfo& info) {
    info.audioCodec = stream["codec_name"].toString();
    // sample_rate also arrives as a string, while channels is a number.
    info.sampleRate = stream["sample_rate"].toString().toInt();
    info.channels = stream["channels"].toInt();
}

}  // namespace

MediaInfo probeMedia(const QString& path) {
    MediaInfo info;
    QByteArray out;
    // Counting packets reads the file without decoding it.
    const int code = runProgram("ffprobe", {"-v", "error", "-count_packets", "-show_streams",
                                            "-show_format", "-of", "json", path},
                                &out);
    // After a failed run, ok stays false and every field keeps its default.
    if (code != 0) return info;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    const QJsonObject format = root["format"].toObject();
    if (format.isEmpty()) return info;
    info.formatName = format["format_name"].toString();
    info.durationSec = format["duration"].toString().toDouble();
    for (const QJsonValue& value : root["streams"].toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream["codec_type"].toString();
        // Only the first video stream and the first audio stream are read, because the codec name
        // is already set once a stream has been taken.
        if (type == "video" && info.videoCodec.isEmpty()) readVideo(stream, info);
        if (type == "audio" && info.audioCodec.isEmpty()) readAudio(stream, info);
    }
    info.ok = true;
    return info;
}

double meanVolumeDb(const QString& path) {
    // Returned for any failure and for any level at or below -91 dB; "-inf" from silent audio
    // either fails to parse or compares below, so it maps here too.
    constexpr double kSilent = -91.0;
    QByteArray err;
    // Only the first audio stream is measured; a file without one makes ffmpeg fail, which gives
    // the floor.
    const int code = runProgram("ffmpeg", {"-nostdin", "-hide_banner", "-nostats", "-i", path,
                                           "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"},
                                nullptr, &err, 120000);
    if (code != 0) return kSilent;
    // volumedetect prints its report on standard error, which is why `err` is captured.
    static const QRegularExpression mean("mean_volume:\\s*(-?[0-9.]+|-inf)\\s*dB");
    const QRegularExpressionMatch match = mean.match(QString::fromUtf8(err));
    if (!match.hasMatch()) return kSilent;
    bool ok = false;
    const double db = match.captured(1).toDouble(&ok);
    return ok && db > kSilent ? db : kSilent;
}

}  // namespace tavrisk::test

namespace tavrisk::test {

QList<QByteArray> greyThumbnails(const QString& path, const QList<double>& seconds) {
    // A 64 by 36 thumbnail at one grey byte per pixel is 2304 bytes.
    constexpr int kThumbnailBytes = 64 * 36;
    QList<QByteArray> frames;
    for (double at : seconds) {
        QByteArray out;
        // Putting -ss before -i seeks the input before any decoding starts.
        const int code = runProgram("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-ss",
                                               QString::number(at), "-i", path, "-frames:v", "1", "-vf",
                                               "scale=64:36,format=gray", "-f", "rawvideo", "-"},
                                    &out, nullptr, 60000);
        // Frames that fail or come back short are dropped, so the list can be shorter than
        // `seconds` and then no longer lines up with it by index.
        if (code == 0 && out.size() == kThumbnailBytes)
            frames.append(out);
    }
    return frames;
}

}  // namespace tavrisk::test

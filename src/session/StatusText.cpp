/*
 * Turns elapsed milliseconds and a size in kilobytes into the text of the recording's time label,
 * zero-padding each time field through lastDigits.
 */
#include "session/StatusText.h"

namespace tavrisk {
namespace {

// "0" + number, cut to its last `digits` characters.
QString lastDigits(std::int64_t value, int digits) {
    return (QStringLiteral("0") + QString::number(value)).right(digits);
}

}  // namespace

QString formatSize(double kiloBytes) {
    if (kiloBytes < 1024)
        return QString::number(kiloBytes, 'f', 0) + QStringLiteral("KB");
    double mega = kiloBytes / 1024;
    // For example, 2,097,152 KB is 2048 MB, which reaches this step and shows "2.0G".
    if (mega >= 1024)
        return QString::number(mega / 1024, 'f', 1) + QStringLiteral("G");
    return QString::number(mega, 'f', 1) + QStringLiteral("MB");
}

QString formatStatusText(std::int64_t elapsedMs, bool streamMode, std::int64_t sizeKB) {
    const std::int64_t s = elapsedMs / 1000;
    // Hours keep two digits below 360000 s (100 hours): 99 hours gives "099" cut to "99", while
    // 100 hours gives "0100" cut to three, "100".
    const QString hours = lastDigits(s / 3600, s < 360000 ? 2 : 3);
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(hours, lastDigits((s / 60) % 60, 2), lastDigits(s % 60, 2));
    if (streamMode)
        return time;
    return time + QStringLiteral("/") + formatSize(static_cast<double>(sizeKB));
}

}  // namespace tavrisk

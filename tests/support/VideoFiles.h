// What a test reads of a video file by itself: its digest as sha256sum
// computes it, and where its video ends.
#pragma once

#include "TestServices.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <algorithm>

namespace tavrisk::test {

inline QString sha256Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

// Where the video of a file ends, by its last packet: also for a file whose
// trailer was never written.
inline double lastPacketSeconds(const QString& path) {
    QByteArray out;
    runProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                           "packet=pts_time,duration_time", "-of", "csv=p=0", path},
               &out);
    double end = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 1 && !f[0].isEmpty())
            end = std::max(end, f[0].toDouble() + (f.size() > 1 ? f[1].toDouble() : 0.0));
    }
    return end;
}

}  // namespace tavrisk::test

// Looking at an evidence summary the way a reader does: its text as
// pdftotext extracts it, its pages as pdftoppm renders them, the colour of a
// contact-sheet picture.  And videos of known pictures made with ffmpeg.
#pragma once

#include "session/EvidenceSummaryPages.h"

#include "TestServices.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace tavrisk::test {

inline QString pdfText(const QString& pdf) {
    QByteArray out;
    if (runProgram("pdftotext", {"-enc", "UTF-8", pdf, "-"}, &out) != 0)
        return {};
    return QString::fromUtf8(out);
}

inline int pdfPages(const QString& pdf) {
    QByteArray out;
    if (runProgram("pdfinfo", {pdf}, &out) != 0)
        return -1;
    const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(out));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// Page `page` (from 1) rendered at `dpi`.
inline QImage renderPage(const QString& pdf, int page, int dpi) {
    const QString prefix = pdf + ".page" + QString::number(page);
    const QStringList args = {"-f", QString::number(page), "-l", QString::number(page), "-singlefile", "-png",
                              "-r", QString::number(dpi), pdf, prefix};
    if (runProgram("pdftoppm", args) != 0)
        return {};
    return QImage(prefix + ".png");
}

// The mean colour around a point of cell `index`'s picture on a sheet page,
// given as fractions of its width and height (the middle by default).
inline QColor cellColour(const QImage& page, int index, int dpi, QPointF at = {0.5, 0.5}) {
    const QRectF slot = sheetPictureOnPageMm(index);
    const QPointF centre = (slot.topLeft() + QPointF(slot.width() * at.x(), slot.height() * at.y())) * (dpi / 25.4);
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor c = page.pixelColor(int(centre.x()) + dx, int(centre.y()) + dy);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return n ? QColor(r / n, g / n, b / n) : QColor();
}

inline bool near(const QColor& a, unsigned rgb, int tolerance = 60) {
    const QColor b = QColor::fromRgb(rgb);
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string describe(const QColor& c) { return c.name().toStdString(); }

// A video of plain colours, `seconds` each, encoded as the recorder does
// (H.264, a key picture every 250 frames).  Throws when ffmpeg fails.
inline void makeColourVideo(const QString& path, const QStringList& colours, double seconds,
                            const QString& size = "640x360", int fps = 15) {
    QStringList args = {"-loglevel", "error", "-y"};
    QString graph;
    for (int i = 0; i < colours.size(); ++i) {
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("color=c=%1:s=%2:r=%3:d=%4").arg(colours[i], size).arg(fps).arg(seconds);
        graph += QStringLiteral("[%1:v]").arg(i);
    }
    graph += QStringLiteral("concat=n=%1:v=1:a=0").arg(colours.size());
    args << "-filter_complex" << graph << "-c:v" << "libx264" << "-preset" << "superfast" << "-tune"
         << "zerolatency" << "-g" << "250" << "-pix_fmt" << "yuv420p" << "-threads" << "2" << path;
    QByteArray err;
    if (runProgram("ffmpeg", args, nullptr, &err, 120000) != 0)
        throw std::runtime_error("ffmpeg: " + err.toStdString());
}

// The file-time captions of the sheet's pictures, in seconds, in order.
inline QList<int> captionSeconds(const QString& text) {
    QList<int> seconds;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QString::fromUtf8("文件(?:内|\\d+) (\\d{2}):(\\d{2}):(\\d{2})\\.\\d")).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        seconds << m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
    }
    return seconds;
}

}  // namespace tavrisk::test

namespace tavrisk::test {

// An hour (or `minutes`) of 1080p test picture at the recorder's 15 frames a
// second: a 20-second piece encoded once and joined without re-encoding.
inline void makeLongVideo(const QString& path, int minutes) {
    const QString piece = path + ".piece.mkv";
    QByteArray err;
    const QStringList encode = {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=1920x1080:rate=15", "-t", "20", "-c:v", "libx264", "-preset",
                                "superfast", "-tune", "zerolatency", "-g", "250", "-pix_fmt", "yuv420p",
                                "-threads", "2", piece};
    if (runProgram("ffmpeg", encode, nullptr, &err, 300000) != 0)
        throw std::runtime_error("ffmpeg: " + err.toStdString());
    QFile list(path + ".list");
    if (!list.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the piece list");
    for (int i = 0; i < minutes * 3; ++i)
        list.write("file '" + QFileInfo(piece).fileName().toUtf8() + "'\n");
    list.close();
    const QStringList join = {"-loglevel", "error", "-y", "-f", "concat", "-safe", "0", "-i", list.fileName(),
                              "-c", "copy", path};
    if (runProgram("ffmpeg", join, nullptr, &err, 300000) != 0)
        throw std::runtime_error("ffmpeg: " + err.toStdString());
    QFile::remove(piece);
    QFile::remove(list.fileName());
}

}  // namespace tavrisk::test

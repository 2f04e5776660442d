#include "session/CaptureRequest.h"

#include "base/RunLog.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace tavrisk {
namespace {

// drawtext expands its text: "\x" stands for x and "%" starts a %{...}
// sequence (a lone "%" is an error).  Escaping both keeps the text literal.
QString escapeForTextExpansion(const QString& text) {
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isTokenBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
           c == QLatin1Char('\r');
}

// A filter's "key=value:key=value" arguments: the value ends at an unescaped
// ":", a backslash or a quote would be taken as escaping or quoting, and
// blanks at either end of the value would be dropped.
QString escapeForFilterOption(const QString& value) {
    int firstKept = 0;
    while (firstKept < value.size() && isTokenBlank(value[firstKept]))
        ++firstKept;
    int lastKept = value.size() - 1;
    while (lastKept >= firstKept && isTokenBlank(value[lastKept]))
        --lastKept;
    QString out;
    out.reserve(value.size() * 2);
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const bool edgeBlank = i < firstKept || i > lastKept;
        if (edgeBlank || c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char(':'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The graph level reads the filter's whole argument string first.  The
// description already wraps the value in '...', where every character but the
// closing quote is literal ("[],;" included); a quote inside the value closes
// the quoted run, is given escaped, and opens the next run.
QString insideGraphQuotes(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return out;
}

}  // namespace

std::optional<QRect> recordScreenRect(const ScreenTable& screens, int index, bool showTask) {
    const auto& rects = showTask ? screens.screenRects : screens.availableRects;
    if (index < 0 || index >= screens.screenCount)
        return std::nullopt;
    const auto found = rects.find(index);
    if (found == rects.end())
        return std::nullopt;
    return found->second;
}

bool screenRectAt(const ScreenTable& screens, unsigned index, bool showTask, QRect& rect) {
    if (index > unsigned(std::numeric_limits<int>::max()))
        return false;
    const std::optional<QRect> r = recordScreenRect(screens, int(index), showTask);
    if (r)
        rect = *r;
    return r.has_value();
}

QRect recordAllScreensRect(const ScreenTable& screens, bool showTask) {
    const int right = screens.desktopWidth - 1;
    const int bottom = screens.desktopHeight - 1;
    if (!showTask) {
        const QRect& available = screens.primaryAvailableRect;
        if (screens.taskbarEdge == kTaskbarTop)
            return QRect(QPoint(0, available.top()), QPoint(right, bottom));
        if (screens.taskbarEdge == kTaskbarBottom && screens.sameSizeScreens)
            return QRect(QPoint(0, 0), QPoint(right, available.bottom() - available.top()));
    }
    return QRect(QPoint(0, 0), QPoint(right, bottom));
}

QRect recordRegionRect(const QRect& region) {
    return QRect(QPoint(region.left() + 2, region.top() + 2),
                 QPoint(region.right() - 2, region.bottom() - 2));
}

// drawtext knows the text's size only once it has laid the text out, so
// its place is an expression of text_w; the area's numbers are fixed.
QString textWatermarkFilter(const QString& text, const QRect& area) {
    const QString value = insideGraphQuotes(escapeForFilterOption(escapeForTextExpansion(text)));
    // "\," keeps the commas inside the expression at the graph level.
    const QString x = QStringLiteral("%1+min(100\\,max(0\\,%2-text_w))").arg(area.left()).arg(area.width());
    const QString y = QStringLiteral("%1+max(0\\,%2-100)").arg(area.top()).arg(area.height());
    return QStringLiteral("drawtext=fontfile=msyh.ttc:fontcolor=#999999@0.9:fontsize=28:text='") +
           value + QStringLiteral("':x=") + x + QStringLiteral(":y=") + y;
}

QString pictureWatermarkFilter(const QString& picturePath, const QSize& pictureSize, const QRect& area) {
    const int x = area.left() + std::max(0, area.width() - pictureSize.width() - 60);
    const int y = area.top() + std::clamp(area.height() - pictureSize.height(), 0, 60);
    // "file:" keeps a name such as "pipe:1" or "http://..." a local path, and
    // image2pipe reads that one file, where image2 would take "%d" in the
    // name as a numbered sequence.
    return QStringLiteral("movie='") +
           insideGraphQuotes(escapeForFilterOption(QStringLiteral("file:") + picturePath)) +
           QStringLiteral("':f=image2pipe[logo];[in][logo]overlay=") + QString::number(x) +
           QLatin1Char(':') + QString::number(y);
}

PictureCheck checkPicture(const QString& picturePath) {
    PictureCheck check;
    QByteArray content;
    const RegularFileStatus status = readRegularFile(picturePath, kMaxPictureBytes, &content);
    if (status == RegularFileStatus::NotRegular) {
        check.refusal = QStringLiteral("not a regular file");
        return check;
    }
    if (status == RegularFileStatus::TooLarge) {
        check.refusal = QStringLiteral("file larger than %1 bytes").arg(kMaxPictureBytes);
        return check;
    }
    if (status != RegularFileStatus::Read) {
        check.refusal = QStringLiteral("cannot be read");
        return check;
    }
    // The header alone gives the size, before anything is decoded.
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) {
        check.refusal = QStringLiteral("not a picture");
        return check;
    }
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        check.refusal = QStringLiteral("%1x%2 pixels, more than %3 on a side")
                            .arg(size.width()).arg(size.height()).arg(kMaxPictureSide);
        return check;
    }
    check.size = size;
    return check;
}

QString boundedWatermarkText(const QString& text) {
    if (text.size() <= kMaxWatermarkText)
        return text;
    int length = kMaxWatermarkText;
    if (text[length - 1].isHighSurrogate())
        --length;  // never half a character
    return text.left(length);
}

QString watermarkFilter(WaterMarkType waterMarkType, const QString& textWaterMark,
                        const QString& picWaterMark, const QRect& area) {
    switch (waterMarkType) {
    case WaterMarkType::Text: {
        const QString text = boundedWatermarkText(textWaterMark);
        if (text.size() < textWaterMark.size())
            logLine(kInfo, "水印文字过长, 只用前面的字符数: ", text.size(), " 原字符数: ",
                    textWaterMark.size());
        return textWatermarkFilter(text, area);
    }
    case WaterMarkType::Picture: {
        const PictureCheck check = checkPicture(picWaterMark);
        if (!check.refusal.isEmpty()) {
            // The empty description is refused like a picture FFmpeg cannot open.
            logLine(kErr, "水印图片不可用: ", picWaterMark, Utf8Text{" "}, check.refusal);
            return QString();
        }
        return pictureWatermarkFilter(picWaterMark, check.size, area);
    }
    case WaterMarkType::None:
    case WaterMarkType::Unknown:
        break;
    }
    return QString();
}

}  // namespace tavrisk

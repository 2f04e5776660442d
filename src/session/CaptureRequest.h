// What a recording captures: the desktop rectangle of each way to start one,
// and the watermark filter descriptions laid over the grabbed picture.
//
// Rectangles are inclusive (x1, y1)-(x2, y2) in desktop coordinates.  The
// screen input grabs the whole desktop and cuts the rectangle out after the
// filter, so the watermark positions are desktop coordinates too.
#pragma once

#include "app/WaterMarkType.h"
#include "tools/ScreenTable.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavrisk {

// One screen, with or without the task bar; nothing for an index the table
// does not hold.
std::optional<QRect> recordScreenRect(const ScreenTable& screens, int index, bool showTask);

// The whole desktop.  Without the task bar only two layouts are trimmed: a
// task bar at the top, and one at the bottom when every screen has the
// primary screen's size.
QRect recordAllScreensRect(const ScreenTable& screens, bool showTask);

// Two pixels come off each side so the blinking frame drawn around the region
// stays out of the picture.
QRect recordRegionRect(const QRect& region);

// drawtext in grey at 90 % opacity, 100 px from the left and its top 100 px
// above the bottom of the rectangle.  Whatever the text holds is drawn as it
// stands: it can neither end the option, add filters nor expand as %{...}.
QString textWatermarkFilter(const QString& text, const QRect& rect);

// The picture's right edge 60 px left of the rectangle's right edge (never
// left of its left edge), its top 60 px below the rectangle's top.  The path
// is opened as the one local file it names, whatever characters it holds.
QString pictureWatermarkFilter(const QString& picturePath, int pictureWidth, const QRect& rect);

// Bounds no real watermark comes near; past them set-up would take seconds
// to minutes, with the stop unanswered meanwhile.
constexpr std::int64_t kMaxPictureBytes = 64 * 1024 * 1024;
constexpr int kMaxPictureSide = 8192;
constexpr int kMaxWatermarkText = 4096;  // characters (UTF-16 units)

// A watermark picture that can be laid over the recording: a regular file
// within the bounds whose size its header gives.  `refusal` says why not.
struct PictureCheck {
    int width = 0;
    QString refusal;  // empty when usable
};
PictureCheck checkPicture(const QString& picturePath);

// Width in pixels of a usable picture; 0 when checkPicture refuses it.
int pictureWidth(const QString& picturePath);

// The text cut to kMaxWatermarkText, never inside a character.
QString boundedWatermarkText(const QString& text);

// The description for a watermark type: the text or picture filter, and the
// empty description for kNoWatermark, for any unknown type and for a picture
// checkPicture refuses (callers install no filter for kNoWatermark; an empty
// description is refused by the input).  A text cut or a picture refused is
// logged.
QString watermarkFilter(WaterMarkType waterMarkType, const QString& textWaterMark,
                        const QString& picWaterMark, const QRect& rect);

}  // namespace tavrisk

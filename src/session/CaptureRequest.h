// What a recording captures: the desktop rectangle of each way to start one,
// and the watermark filter descriptions laid over the grabbed picture.
//
// Rectangles are inclusive (x1, y1)-(x2, y2) in desktop coordinates.  The
// screen input grabs the whole desktop and cuts the rectangle out after the
// filter, so the watermark positions are desktop coordinates too.
#pragma once

#include "tools/ScreenTable.h"

#include <QRect>
#include <QString>
#include <optional>

namespace tavrisk {

enum WatermarkType { kNoWatermark = 0, kTextWatermark = 1, kPictureWatermark = 2 };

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
// is opened as it stands, whatever characters it holds.
QString pictureWatermarkFilter(const QString& picturePath, int pictureWidth, const QRect& rect);

// Width in pixels of the picture file; 0 when it cannot be read.
int pictureWidth(const QString& picturePath);

// The description for a watermark type: the text or picture filter, and the
// empty description for kNoWatermark and for any unknown type (callers install
// no filter for kNoWatermark; an empty description is refused by the input).
QString watermarkFilter(int waterMarkType, const QString& textWaterMark,
                        const QString& picWaterMark, const QRect& rect);

}  // namespace tavrisk

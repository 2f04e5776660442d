// What a recording captures: the desktop rectangle of each way to start one,
// and the watermark filter descriptions laid over the captured picture.
//
// Rectangles are inclusive (x1, y1)-(x2, y2) in desktop coordinates.  The
// watermark, though, is placed in the picture the filter is given, which is
// not the desktop: a grabber of the region alone hands over pictures of the
// region's size, a grabber of the whole screen a picture in which the region
// lies somewhere.  The screen input says where (RawVideoCapture::
// filteredRegion), and the positions below are taken from that rectangle.
#pragma once

#include "app/WaterMarkType.h"
#include "tools/ScreenTable.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavrisk {

// One screen, with or without the task bar; nothing for an index the table
// does not hold.
std::optional<QRect> recordScreenRect(const ScreenTable& screens, int index, bool showTask);
// The same for a screen index as a view is asked for it: false, `rect`
// untouched, for an index the table does not hold.
bool screenRectAt(const ScreenTable& screens, unsigned index, bool showTask, QRect& rect);

// The whole desktop.  Without the task bar only two layouts are trimmed: a
// task bar at the top, and one at the bottom when every screen has the
// primary screen's size.
QRect recordAllScreensRect(const ScreenTable& screens, bool showTask);

// Two pixels come off each side so the blinking frame drawn around the region
// stays out of the picture.
QRect recordRegionRect(const QRect& region);

// `area` below is the recorded region in the filtered picture's own pixels.
//
// drawtext in grey at 90 % opacity, 100 px from the area's left and its top
// 100 px above the area's bottom.  In an area too small for those offsets the
// text moves left (at most to the left edge) as far as it must to end inside
// the area, and up to the top edge at most, so as much of it shows as fits.
// Whatever the text holds is drawn as it stands: it can neither end the
// option, add filters nor expand as %{...}.
QString textWatermarkFilter(const QString& text, const QRect& area);

// The picture's right edge 60 px left of the area's right edge and its top
// 60 px below the area's top.  In an area too small for that it moves left
// and up as far as it must to fit, never past the area's left or top edge.
// The path is opened as the one local file it names, whatever characters it
// holds.
QString pictureWatermarkFilter(const QString& picturePath, const QSize& pictureSize, const QRect& area);

// Bounds no real watermark comes near; past them set-up would take seconds
// to minutes, with the stop unanswered meanwhile.
constexpr std::int64_t kMaxPictureBytes = 64 * 1024 * 1024;
constexpr int kMaxPictureSide = 8192;
constexpr int kMaxWatermarkText = 4096;  // characters (UTF-16 units)

// A watermark picture that can be laid over the recording: a regular file
// within the bounds whose size its header gives.  `refusal` says why not.
struct PictureCheck {
    QSize size;       // empty when refused
    QString refusal;  // empty when usable
};
PictureCheck checkPicture(const QString& picturePath);

// The text cut to kMaxWatermarkText, never inside a character.
QString boundedWatermarkText(const QString& text);

// The description for a watermark type over `area` (as above): the text or
// picture filter, and the empty description for kNoWatermark, for any
// unknown type and for a picture checkPicture refuses (callers install no
// filter for kNoWatermark; an empty description is refused by the input).
// A text cut or a picture refused is logged.
QString watermarkFilter(WaterMarkType waterMarkType, const QString& textWaterMark,
                        const QString& picWaterMark, const QRect& area);

}  // namespace tavrisk

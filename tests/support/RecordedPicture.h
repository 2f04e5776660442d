// What a recorded video shows: one decoded frame in 8-bit RGB, compared with
// the flat coloured rectangles a test put on the screen and expects in the
// picture (screens painted in known colours, a watermark of its own colour).
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

namespace tavrisk::test {

struct RgbFrame {
    int width = 0;
    int height = 0;
    QByteArray rgb;  // rows of width * 3 bytes
    bool isNull() const { return rgb.isEmpty(); }
    unsigned pixel(int x, int y) const;  // 0xRRGGBB
};

// The frame shown at `seconds` (ffmpeg decodes it); null when it cannot.
RgbFrame decodedFrame(const QString& video, double seconds);

struct ColourLayer {
    QRect rect;
    unsigned rgb = 0;
};

struct PictureComparison {
    int checked = 0;      // pixels compared with their expected colour
    int wrong = 0;        // of those, how many showed another colour
    QPoint firstWrong{-1, -1};
    unsigned firstWrongColour = 0;
    unsigned firstExpectedColour = 0;
    int marked = 0;       // pixels of the free box away from their expected colour
    std::string describe() const;
};

// Compares the frame with `background` overlaid by `layers` (bottom first).
// Pixels near a layer's edge are left out, as the encoder blurs colour
// edges.  Inside `freeBox` (a watermark text, whose glyphs no rectangle
// describes) nothing counts as wrong; pixels clearly off the expected colour
// there are counted as marked instead.  Pixels in `ignored` (a mouse pointer
// the picture may show) are not looked at.
PictureComparison comparePicture(const RgbFrame& frame, unsigned background, const std::vector<ColourLayer>& layers,
                                 const QRect& freeBox = QRect(), const QRect& ignored = QRect());

// Peak signal-to-noise ratio in dB of `area` of two frames of one size
// (RGB, 255 peak); 100 for equal pixels, 0 when the sizes differ.
double psnr(const RgbFrame& a, const RgbFrame& b, const QRect& area);

// The bounding box of the pixels showing `rgb` (within the encoder's
// tolerance), in all the frame or `within` it; empty when none do.
QRect colourBox(const RgbFrame& frame, unsigned rgb, const QRect& within = QRect());

}  // namespace tavrisk::test

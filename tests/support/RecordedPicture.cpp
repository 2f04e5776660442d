/*
 * Decodes one video frame into packed 8-bit RGB with ffmpeg and measures it against what is
 * expected. A frame can be compared pixel by pixel with layered colour rectangles, compared with
 * another frame by PSNR, or searched for the bounding box of a colour. Colours are compared by
 * their largest per-channel difference, with tolerances sized for encoder loss.
 */
#include "RecordedPicture.h"

#include "TestServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tavrisk::test {
namespace {

// The encoder's 4:2:0 chroma and its blur reach this far from a colour edge.
constexpr int kEdgeMargin = 3;
// Flat areas come back within this much per channel after encoding.
constexpr int kSameColour = 40;
// A watermark's glyph differs from the ground by more than this.
constexpr int kMarkedColour = 60;

// For example 0x102030 against 0x1a2010 gives channel differences 10, 0 and 16, so the distance is
// 16.
int channelDistance(unsigned a, unsigned b) {
    int most = 0;
    for (int shift : {16, 8, 0})
        most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return most;
}

// True in a band kEdgeMargin wide on both sides of the border: for QRect(10,10,20,20) the columns
// 7 to 12 and 27 to 32 are near the edge.
bool nearEdge(const QRect& rect, int x, int y) {
    return rect.adjusted(-kEdgeMargin, -kEdgeMargin, kEdgeMargin, kEdgeMargin).contains(x, y) &&
           !rect.adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, -kEdgeMargin).contains(x, y);
}

// Width 6 in base 16 with '0' padding prints 0xff as #0000ff.
QString hex(unsigned rgb) { return QString("#%1").arg(rgb, 6, 16, QLatin1Char('0')); }

}  // namespace

unsigned RgbFrame::pixel(int x, int y) const {
    // Nothing is bounds-checked: x and y must lie inside the frame, and rgb must hold
    // width*height*3 bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(rgb.constData()) + (std::size_t(y) * width + x) * 3;
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | unsigned(p[2]);
}

RgbFrame decodedFrame(const QString& video, double seconds) {
    // Probing supplies the frame size, which is needed to check the length of ffmpeg's output.
    const MediaInfo info = probeMedia(video);
    RgbFrame frame;
    if (!info.ok || info.width <= 0 || info.height <= 0)
        return frame;
    QByteArray out;
    const int code = runProgram("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-ss",
                                           QString::number(seconds), "-i", video, "-frames:v", "1", "-f", "rawvideo",
                                           "-pix_fmt", "rgb24", "-"},
                                &out, nullptr, 60000);
    // A byte count other than width*height*3 (a failed decode, or a frame of another size) leaves
    // the frame null.
    if (code != 0 || out.size() != info.width * info.height * 3)
        return frame;
    frame.width = info.width;
    frame.height = info.height;
    frame.rgb = out;
    return frame;
}

PictureComparison comparePicture(const RgbFrame& frame, unsigned background, const std::vector<ColourLayer>& layers,
                                 const QRect& freeBox, const QRect& ignored) {
    PictureComparison result;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            if (ignored.contains(x, y))
                continue;
            unsigned expected = background;
            bool edge = false;
            // Later layers paint over earlier ones, but a pixel near the edge of any layer, even a
            // covered one, counts as an edge pixel.
            for (const ColourLayer& layer : layers) {
                if (layer.rect.contains(x, y))
                    expected = layer.rgb;
                edge = edge || nearEdge(layer.rect, x, y);
            }
            const unsigned seen = frame.pixel(x, y);
            // The free box is tested before edges, so its pixels count as marked even near an edge
            // and never add to `checked`.
            if (freeBox.contains(x, y)) {
                result.marked += channelDistance(seen, expected) > kMarkedColour;
                continue;
            }
            if (edge)
                continue;
            ++result.checked;
            if (channelDistance(seen, expected) <= kSameColour)
                continue;
            // The post-increment records the details only for the first mismatch in row order.
            if (result.wrong++ == 0) {
                result.firstWrong = QPoint(x, y);
                result.firstWrongColour = seen;
                result.firstExpectedColour = expected;
            }
        }
    return result;
}

double psnr(const RgbFrame& a, const RgbFrame& b, const QRect& area) {
    // Frames of different sizes, or an area reaching outside the frame, give 0.
    if (a.width != b.width || a.height != b.height || !QRect(0, 0, a.width, a.height).contains(area))
        return 0;
    double squares = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const unsigned p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {16, 8, 0}) {
                const int d = int((p >> shift) & 0xff) - int((q >> shift) & 0xff);
                squares += double(d) * d;
            }
        }
    // The mean is taken over three channels per pixel; if every channel is off by 1, the MSE is 1
    // and the result is 10·log10(65025) ≈ 48.1 dB.
    const double mse = squares / (double(area.width()) * area.height() * 3);
    // Identical areas give an MSE of 0, which is reported as 100 rather than infinity.
    return mse <= 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

QRect colourBox(const RgbFrame& frame, unsigned rgb, const QRect& within) {
    // A null `within` means the whole frame; any other area is clipped to the frame.
    const QRect area = within.isNull() ? QRect(0, 0, frame.width, frame.height)
                                       : within & QRect(0, 0, frame.width, frame.height);
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (channelDistance(frame.pixel(x, y), rgb) <= kSameColour)
                box |= QRect(x, y, 1, 1);
    return box;
}

std::string PictureComparison::describe() const {
    std::ostringstream text;
    text << wrong << " of " << checked << " pixels off their colour";
    if (wrong > 0)
        text << ", the first at " << firstWrong.x() << "," << firstWrong.y() << ": "
             << hex(firstWrongColour).toStdString() << " for " << hex(firstExpectedColour).toStdString();
    text << "; " << marked << " marked in the free box";
    return text.str();
}

}  // namespace tavrisk::test

// Where a desktop rectangle lies in the picture of a monitor's screen cast.
#include "engine/CastScreenSource.h"

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

struct CastCase {
    const char* name;
    CaptureRegion region;  // desktop coordinates
    QRect monitor;         // the monitor's place and size on the desktop
    int streamWidth;
    int streamHeight;
    CaptureRegion expected;  // in the stream's pixels
};

TEST(CastRegion, DesktopRectanglesLandInTheirMonitorsStream) {
    const CastCase cases[] = {
        {"whole primary", {1920, 1080, 0, 0}, {0, 0, 1920, 1080}, 1920, 1080, {1920, 1080, 0, 0}},
        {"on the monitor right of it", {640, 360, 2020, 100}, {1920, 0, 1280, 720}, 1280, 720, {640, 360, 100, 100}},
        {"stream at twice the desktop's scale", {100, 50, 11, 21}, {0, 0, 1280, 720}, 2560, 1440,
         {200, 100, 22, 42}},
        {"past the right edge", {200, 100, 1800, 0}, {0, 0, 1920, 1080}, 1920, 1080, {118, 100, 1800, 0}},
        {"odd place and size", {300, 201, 101, 51}, {0, 0, 1920, 1080}, 1920, 1080, {302, 202, 100, 50}},
        {"all screens on one monitor", {3200, 1080, 0, 0}, {0, 0, 1920, 1080}, 1920, 1080, {1918, 1080, 0, 0}},
        {"empty means the whole monitor", {0, 0, 0, 0}, {1920, 0, 1280, 720}, 1280, 720, {1280, 720, 0, 0}},
    };
    for (const CastCase& c : cases) {
        const CaptureRegion got = castRegion(c.region, c.monitor, c.streamWidth, c.streamHeight);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.width << "x" << got.height << " at " << got.x << ","
                                   << got.y;
    }
}

}  // namespace
}  // namespace tavrisk

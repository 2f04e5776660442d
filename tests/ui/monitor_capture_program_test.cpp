// The built program records the monitor it is told to, on two monitors of
// different sizes (Xorg with the dummy driver), with the primary one left or
// right, with the toolkit unscaled and scaled by 2: each monitor is painted a
// colour of its own and the recorded picture must show that colour at the
// monitor's full size in device pixels.  Each layout's first run starts the
// moment the server is up, when the toolkit may not yet know every monitor.
#include "../app/ProgramCopy.h"
#include "PaintedWindows.h"
#include "TestFiles.h"
#include "TestServices.h"

#include <QDir>

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tavrisk {
namespace {

const QByteArray kStartLine = test::gbk("-----开始录制-----");
constexpr unsigned kPrimaryColour = 0xd02828;
constexpr unsigned kOtherColour = 0x2850d0;

struct Layout {
    const char* name;
    QStringList serverArguments;
    QRect primary;
    QRect other;
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

struct Picture {
    int width = 0;
    int height = 0;
    QByteArray rgb;  // rgb24 rows
    unsigned at(QPoint p) const {
        const int i = (p.y() * width + p.x()) * 3;
        if (p.x() < 0 || p.y() < 0 || p.x() >= width || p.y() >= height || i + 2 >= rgb.size())
            return 0xffffffff;
        return unsigned(quint8(rgb[i])) << 16 | unsigned(quint8(rgb[i + 1])) << 8 | quint8(rgb[i + 2]);
    }
};

// One decoded frame from the middle of the recording.
Picture middleFrame(const QString& path) {
    const test::MediaInfo info = test::probeMedia(path);
    Picture picture;
    if (!info.ok)
        return picture;
    picture.width = info.width;
    picture.height = info.height;
    test::runProgram("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-ss",
                                QString::number(info.durationSec / 2), "-i", path, "-frames:v", "1", "-f",
                                "rawvideo", "-pix_fmt", "rgb24", "-"},
                     &picture.rgb, nullptr, 60000);
    return picture;
}

// H.264's 4:2:0 picture keeps a flat colour within a few steps.
bool near(unsigned got, unsigned want) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)) > 12)
            return false;
    return true;
}

QString hex(unsigned rgb) { return QString::number(rgb, 16).rightJustified(6, '0'); }

class MonitorCapture : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        server = std::make_unique<test::ServiceScript>("xorg-dummy.sh", "xorg-dummy");
        display = server->run("start", GetParam().serverArguments).at("DISPLAY");
        painted = std::make_unique<test::PaintedWindows>(display);
        painted->show(0, kPrimaryColour, GetParam().primary);
        painted->show(1, kOtherColour, GetParam().other);
        sockets = test::makeScratchDir("monitor-capture-sockets");
        home = test::makeScratchDir("monitor-capture-home");
    }

    // Records a second or so with the arguments and returns the file.
    QString record(const QStringList& arguments, const QString& scale, int run) {
        test::ProgramCopy program("monitor-capture", sockets);
        program.setDesktop(display);
        program.setVariable("HOME", home);
        program.setVariable("QT_SCALE_FACTOR", scale);
        const QString file = QStringLiteral("%1/run%2.mkv").arg(home).arg(run);
        program.start(arguments + QStringList{"-filePath", file, "-instanceId", QString("capture%1").arg(run)});
        const bool started = program.waitForLog(kStartLine, 20000);
        if (started)  // a second or so of pictures: the stop waits for the first one anyway
            test::waitUntil([] { return false; }, 1200);
        program.signal(SIGTERM);
        program.waitForExit(30000);
        EXPECT_TRUE(started) << "not started: " << program.standardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0) << program.standardError().toStdString();
        return file;
    }

    std::unique_ptr<test::ServiceScript> server;
    std::unique_ptr<test::PaintedWindows> painted;
    QString display;
    QString sockets;
    QString home;
};

TEST_P(MonitorCapture, EachChoiceRecordsItsMonitorsInDevicePixels) {
    const Layout& layout = GetParam();
    const QRect desktop = layout.primary.united(layout.other);
    struct Case {
        QStringList arguments;
        QRect recorded;  // in device pixels of the desktop
    };
    const Case cases[] = {
        {{"-screenIndex", "1"}, layout.other},  // first, while the server is fresh
        {{"-screenIndex", "0"}, layout.primary},
        {{"-screenIndex", "1"}, layout.other},
        {{"-allScreen", "true"}, desktop},
    };
    int run = 0;
    for (const QString scale : {"1", "2"}) {
        for (const Case& c : cases) {
            const QString what = c.arguments.join(' ') + " at scale " + scale;
            const Picture picture = middleFrame(record(c.arguments, scale, ++run));
            ASSERT_EQ(QSize(picture.width, picture.height), c.recorded.size()) << what.toStdString();
            for (const auto& [monitor, colour] : {std::pair{layout.primary, kPrimaryColour},
                                                  std::pair{layout.other, kOtherColour}}) {
                if (!c.recorded.contains(monitor))
                    continue;
                // Inside the monitor, the top middle included: a command-line
                // run shows no bar there, or anywhere in its own picture.
                for (const QPoint p : {monitor.center(), monitor.bottomLeft() + QPoint(8, -8),
                                       monitor.bottomRight() + QPoint(-8, -8),
                                       QPoint(monitor.center().x(), monitor.top() + 12)}) {
                    const unsigned got = picture.at(p - c.recorded.topLeft());
                    EXPECT_TRUE(near(got, colour)) << what.toStdString() << " at " << p.x() << "," << p.y()
                                                   << ": " << hex(got).toStdString() << " for "
                                                   << hex(colour).toStdString();
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorCapture,
    ::testing::Values(Layout{"primary left", {"1920x1080", "1280x1024"}, {0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
                      Layout{"primary right", {"--reverse", "1920x1080", "1280x1024"},
                             {1280, 0, 1920, 1080}, {0, 0, 1280, 1024}}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.index == 0 ? "PrimaryLeft" : "PrimaryRight"; });

}  // namespace
}  // namespace tavrisk

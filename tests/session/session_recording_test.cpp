// The session end to end on a real X display and sound server: real capture
// and encoding workers, files checked with ffprobe.
#include "session_fake_view.h"

#include "base/DataDirectory.h"
#include "base/RunLog.h"
#include "platform/Clock.h"
#include "session/CaptureRequest.h"
#include "SessionEnvironment.h"
#include "ShiftedClock.h"
#include "TestServices.h"
#include "PaintedWindows.h"
#include "RecordedPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrisk {
namespace {

using test::changeSettings;

using test::FakeSessionView;

using test::ShiftedClock;
using test::spin;

// The audit log's lines beside the first video, as objects.
std::vector<QJsonObject> auditLines(const QString& firstVideo) {
    QFile file(firstVideo + ".audit.jsonl");
    std::vector<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            lines.push_back(QJsonDocument::fromJson(line).object());
    return lines;
}

QStringList auditEvents(const QString& firstVideo) {
    QStringList events;
    for (const QJsonObject& line : auditLines(firstVideo))
        events << line.value("event").toString();
    return events;
}

class SessionRecording : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new test::SessionEnvironment("session", clock); }
    static void TearDownTestSuite() {
        delete environment;
        environment = nullptr;
    }

    void SetUp() override {
        clock.shiftMs = 0;
        clock.wallSetMs = 0;
        clock.asleepMs = 0;
        dir = test::makeScratchDir("session");
        session = std::make_unique<RecordingSession>(view);
        view.session = session.get();
        changeSettings(*session, [&](SessionSettings& s) {
            s.outDir = dir + "/";
            s.fileType = FileType::Mkv;
            s.audioDev = QString::fromUtf8("声卡(电脑播放的声音)");
            s.videoFrameRate = 15;
        });
        // Notes what each report is written from, then writes it for real.
        session->setReportWriter([this, write = session->reportWriter()](RecordingSession& s,
                                                                       const FinishedRecording& done) {
            {
                std::lock_guard<std::mutex> guard(reportsLock);
                reports.push_back(done);
            }
            write(s, done);
        });
    }
    void TearDown() override {
        session->joinFinishingThreads();
        session.reset();
    }

    // Starts screen 0 into `path` and checks that the recording runs.
    void startInto(const QString& path) {
        session->setOutputPath(path);
        session->recordScreen(0);
    }
    void stopAndFinish() {
        session->stopRecording();
        session->joinFinishingThreads();
    }
    std::vector<FinishedRecording> finished() {
        std::lock_guard<std::mutex> guard(reportsLock);
        return reports;
    }

    static inline test::SessionEnvironment* environment = nullptr;
    static inline ShiftedClock clock;
    QString dir;
    FakeSessionView view;
    std::mutex reportsLock;
    std::vector<FinishedRecording> reports;
    std::unique_ptr<RecordingSession> session;
};

// The wall clock set by hand, or the machine suspended, while a recording
// runs: the report says so beside its start and end times, which otherwise
// read as a recording of an hour (or one that ended before it began), or as
// one without a gap.
TEST_F(SessionRecording, ClockSetOrSleepIsNotedInTheReport) {
    struct Case {
        const char* what;
        std::int64_t wallSetMs;
        std::int64_t asleepMs;
        QStringList notes;
    };
    const Case cases[] = {
        {"nothing", 0, 0, {}},
        {"forward an hour", 3600 * 1000, 0,
         {QString::fromUtf8("注意: 录制期间系统时间被调整了+3600秒，开始时间和结束时间分别按调整前后的时钟记录")}},
        {"back an hour", -3600 * 1000, 0,
         {QString::fromUtf8("注意: 录制期间系统时间被调整了-3600秒，开始时间和结束时间分别按调整前后的时钟记录")}},
        {"asleep 30 s", 0, 30 * 1000, {QString::fromUtf8("注意: 录制期间计算机休眠了30秒，这段时间没有录像")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.wallSetMs = 0;
        clock.asleepMs = 0;
        const QString video = dir + "/clock-" + QString::number(&c - cases) + ".mkv";
        startInto(video);
        ASSERT_EQ(session->state(), SessionState::Recording) << view.boxes.value(0).second.toStdString();
        spin(800);
        clock.wallSetMs = c.wallSetMs;
        clock.asleepMs = c.asleepMs;
        spin(700);
        stopAndFinish();
        ASSERT_FALSE(finished().empty());
        EXPECT_EQ(finished().back().notes, c.notes);
        QFile report(video + ".log.txt");
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        for (const QString& note : c.notes)
            EXPECT_TRUE(text.contains(note + "\n" + QString::fromUtf8("录像结束时间为"))) << text.toStdString();
        EXPECT_EQ(text.count(QString::fromUtf8("注意: ")), c.notes.size()) << text.toStdString();
        // The audit log has the wall clock's jump when it happened, against
        // the clock that counts suspended time too (so sleep is no jump).
        std::vector<QJsonObject> jumps;
        for (const QJsonObject& line : auditLines(video))
            if (line.value("event").toString() == "clockJump")
                jumps.push_back(line);
        ASSERT_EQ(jumps.size(), c.wallSetMs != 0 ? 1u : 0u) << auditEvents(video).join(' ').toStdString();
        if (!jumps.empty())
            EXPECT_NEAR(jumps[0].value("wallMinusMonotonicMs").toDouble(), double(c.wallSetMs), 500.0);
    }
}

TEST_F(SessionRecording, PausesNeverCountAndAreLoggedForTheReport) {
    startInto(dir + "/paused.mkv");
    ASSERT_EQ(session->state(), SessionState::Recording) << view.boxes.value(0).second.toStdString();
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_EQ(view.startToolTip, QString::fromUtf8("暂停录制"));
    spin(1500);

    const QDateTime pauseAt = clock.wallNow();
    session->pauseRecording();
    EXPECT_EQ(session->state(), SessionState::Paused);
    EXPECT_EQ(view.startToolTip, QString::fromUtf8("继续录制"));
    EXPECT_EQ(view.trayToolTip, QString::fromUtf8("录制已经暂停..."));
    const std::int64_t firstRun = session->recordedMsAtPause();
    EXPECT_GE(firstRun, 1500);
    EXPECT_LT(firstRun, 2500);

    clock.shiftMs += 3600 * 1000;  // the pause lasts an hour
    spin(300);
    EXPECT_EQ(session->recordedMsNow(), firstRun);
    const QDateTime resumeAt = clock.wallNow();
    session->resumeRecording();
    spin(1200);
    EXPECT_LT(session->recordedMsNow(), firstRun + 2200);
    EXPECT_GE(session->recordedMsNow(), firstRun + 1200);
    EXPECT_TRUE(view.timeText.startsWith("00:00:0")) << view.timeText.toStdString();

    session->pauseRecording();  // and stopped while paused
    const QString line = reportTimeText(pauseAt) + QString::fromUtf8("暂停录制") + ",\t" +
                         reportTimeText(resumeAt) + QString::fromUtf8("继续录制\n");
    ASSERT_TRUE(session->pauseLog().startsWith(line)) << session->pauseLog().toStdString();
    EXPECT_TRUE(session->pauseLog().endsWith(QString::fromUtf8("暂停录制")));
    EXPECT_EQ(session->pauseLog().count('\n'), 1);
    const std::int64_t total = session->recordedMsAtPause();
    const QString pauseText = session->pauseLog();
    const QString startText = session->startText();

    const QString video = session->outputPath();
    stopAndFinish();
    EXPECT_EQ(session->state(), SessionState::Stopped);
    EXPECT_EQ(session->recordedMsAtPause(), 0);
    EXPECT_TRUE(session->pauseLog().isEmpty());
    EXPECT_EQ(view.startToolTip, QString::fromUtf8("开始录制"));
    EXPECT_FALSE(view.stopEnabled);

    const test::MediaInfo info = test::probeMedia(video);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_LT(info.durationSec, total / 1000.0 + 1.5);  // the hour of pause is not in the file


    // The report is written from the values fixed at the stop.
    const std::vector<FinishedRecording> done = finished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].serial, 1);
    EXPECT_EQ(done[0].lastPath, video);
    EXPECT_EQ(done[0].fileCount, 1);
    EXPECT_EQ(done[0].closedSegmentsKB, 0);
    EXPECT_EQ(done[0].totalRecordedMs, total);
    EXPECT_EQ(done[0].pauseText, pauseText);
    EXPECT_EQ(done[0].startText, startText);
    EXPECT_TRUE(startText.startsWith(QString::number(QDate::currentDate().year()) +
                                     QString::fromUtf8("年")));

    // The report lists the pause and resume, then the pause the recording
    // was stopped in, each on its own line.
    QFile report(video + ".log.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[1], QString::fromUtf8("录像开始时间为") + startText);
    EXPECT_EQ(lines[2] + "\n", line);
    EXPECT_TRUE(lines[3].endsWith(QString::fromUtf8("暂停录制"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith(QString::fromUtf8("录像结束时间为"))) << lines[4].toStdString();

    // The audit log has each pause and resume in its place; the hour of
    // pause moved both clocks alike, which is no jump.
    EXPECT_EQ(auditEvents(video),
              (QStringList{"start", "fileOpened", "pause", "resume", "pause", "fileClosed", "stop"}));
}

TEST_F(SessionRecording, MissingSaveDirectoryShowsOnlyItsBox) {
    startInto(dir + "/no such dir/rec.mkv");
    ASSERT_EQ(view.boxes.size(), 1);
    EXPECT_EQ(view.boxes[0].first, QString::fromUtf8("目录不存在"));
    EXPECT_EQ(view.boxes[0].second,
              QString::fromUtf8("保存视频文件的目录不存在，请先更改保存目录然后再开始录制  "));
    EXPECT_EQ(session->state(), SessionState::Idle);
    EXPECT_EQ(view.compactCalls, 0);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_FALSE(session->currentEncoder());
    EXPECT_TRUE(view.trayMessages.isEmpty());

    // A later start with a directory that exists records normally.
    startInto(dir + "/later.mkv");
    EXPECT_EQ(session->state(), SessionState::Recording);
    spin(800);
    const QString video = session->outputPath();
    stopAndFinish();
    EXPECT_TRUE(test::probeMedia(video).ok);
    EXPECT_EQ(view.boxes.size(), 1);
}

struct FailureCase {
    const char* label;
    OutputMode outputMode;
    const char* path;
    QString server;
    const char* title;
    const char* text;
};

// A TCP server that takes connections into its backlog and never says a
// word: what a stream start meets behind a stuck proxy or a wrong port.
class SilentServer {
public:
    SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

TEST_F(SessionRecording, EncoderThatCannotOpenFailsWithoutReport) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    const char* const connectFailed = "无法连接到服务器，请确保您已经配置了一个有效的流媒体服务。";
    const FailureCase cases[] = {
        {"file", OutputMode::File, "/proc/rec.mkv", "", "录制失败", "初始化解码器失败。"},
        {"stream", OutputMode::Stream, "", "rtmp://127.0.0.1:1/live/none", "连接失败", connectFailed},
        {"silent server", OutputMode::Stream, "", QString("rtmp://127.0.0.1:%1/live/none").arg(silent.port()),
         "连接失败", connectFailed},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        view.boxes.clear();
        session->setOutputMode(c.outputMode);
        changeSettings(*session, [&](SessionSettings& s) { s.rtmpServer = c.server; });
        QElapsedTimer took;
        took.start();
        startInto(QString::fromLatin1(c.path));
        // The server is reached off the GUI thread: the start returns at
        // once, and the event loop runs while the attempt lasts.
        EXPECT_LT(took.elapsed(), 2000) << "the start waited on the server";
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(100);
        ASSERT_TRUE(test::spinUntil([&] { return session->state() != SessionState::Recording; }, 15000))
            << "the attempt did not end";
        const qint64 waitedMs = took.elapsed();
        tick.stop();
        EXPECT_GT(ticks, int(waitedMs / 100) / 2 - 2) << "the event loop stood still for " << waitedMs << " ms";
        EXPECT_EQ(session->state(), SessionState::Stopped);
        ASSERT_EQ(view.boxes.size(), 1);
        EXPECT_EQ(view.boxes[0].first, QString::fromUtf8(c.title));
        // A file that cannot be created is named with the system's reason.
        const QString expected = c.outputMode == OutputMode::File
                                     ? QString::fromUtf8(c.text) + QString::fromUtf8("\n无法创建视频文件 ") + c.path + ": " +
                                           QString::fromLocal8Bit(std::strerror(ENOENT))
                                     : QString::fromUtf8(c.text);
        EXPECT_EQ(view.boxes[0].second, expected);
        EXPECT_FALSE(view.stopEnabled);
        EXPECT_FALSE(session->currentEncoder());
        EXPECT_FALSE(session->currentVideoInput());
        EXPECT_TRUE(!session->hasFinishingThreads());
    }
    EXPECT_TRUE(finished().empty());
}

// A stop while a stream start still waits on a server that never answers
// breaks the attempt off at once: no box, no file, nothing left running.
TEST_F(SessionRecording, StopWhileReachingAStreamServerEndsAtOnce) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    session->setOutputMode(OutputMode::Stream);
    changeSettings(*session, [&](SessionSettings& s) {
        s.rtmpServer = QString("rtmp://127.0.0.1:%1/live/none").arg(silent.port());
    });
    startInto(QString());
    ASSERT_EQ(session->state(), SessionState::Recording);
    spin(1000);
    QElapsedTimer took;
    took.start();
    stopAndFinish();
    EXPECT_LT(took.elapsed(), 1500) << "the stop waited for the server";
    EXPECT_EQ(session->state(), SessionState::Stopped);
    EXPECT_TRUE(view.boxes.empty()) << view.boxes.value(0).second.toStdString();
    EXPECT_FALSE(session->currentEncoder());
    spin(500);  // a late answer of the broken-off attempt changes nothing
    EXPECT_EQ(session->state(), SessionState::Stopped);
}

// drawtext's own rendering of a text read from a file (nothing escaped,
// nothing expanded) on a flat ground: how the recorded text must look.
test::RgbFrame referenceText(const QString& dir, const QString& name, const QString& text, unsigned ground,
                             QSize size, QPoint at) {
    QFile file(dir + "/" + name + ".txt");
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return {};
    file.close();
    const QString out = dir + "/" + name + ".mkv";
    const QString filter =
        QString("drawtext=fontfile=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc:textfile=%1:expansion=none:"
                "fontcolor=#999999@0.9:fontsize=28:x=%2:y=%3")
            .arg(file.fileName()).arg(at.x()).arg(at.y());
    const int code = test::runProgram(
        "ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                   QString("color=c=0x%1:size=%2x%3:rate=1").arg(ground, 6, 16, QLatin1Char('0')).arg(size.width())
                       .arg(size.height()),
                   "-vf", filter, "-frames:v", "1", "-c:v", "ffv1", out});
    return code == 0 ? test::decodedFrame(out, 0) : test::RgbFrame{};
}

TEST_F(SessionRecording, WatermarkTextIsDrawnLiterally) {
    // A flat ground under the text, above the moving test picture.
    constexpr unsigned kGround = 0x304060;
    const QRect strip(0, 330, 640, 150);
    test::PaintedWindows ground(environment->display.name());
    ground.show(0, kGround, strip);
    const QString text = QString::fromUtf8("it's 10:30 \\ [in] [out];drawbox %{pts} 水印");
    changeSettings(*session, [&](SessionSettings& s) {
        s.waterMarkType = WaterMarkType::Text;
        s.textWaterMark = text;
        s.fileType = FileType::Mp4;
    });
    // The filter finds its font beside the program, which is the current
    // directory when the program runs.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QFile::link("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", dir + "/msyh.ttc"));
    ASSERT_TRUE(QDir::setCurrent(dir));
    startInto(dir + "/water mark 'q' \"d\" 录像.mp4");
    QDir::setCurrent(previous);
    ASSERT_EQ(session->state(), SessionState::Recording) << view.boxes.value(0).second.toStdString();
    spin(1000);
    const QString video = session->outputPath();
    stopAndFinish();
    EXPECT_TRUE(view.boxes.isEmpty());
    const test::MediaInfo info = test::probeMedia(video);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, 640);
    EXPECT_TRUE(info.formatName.contains("mp4")) << info.formatName.toStdString();
    ASSERT_EQ(finished().size(), 1u);
    EXPECT_EQ(finished()[0].lastPath, video);

    // Character for character where it belongs: 100 px from the left, its
    // top 100 px above the bottom.  A character lost, added or changed
    // moves or changes the glyphs after it.
    const test::RgbFrame recorded = test::decodedFrame(video, 0.5);
    ASSERT_FALSE(recorded.isNull());
    const test::RgbFrame expected = referenceText(dir, "reference", text, kGround, {640, 480}, {100, 380});
    ASSERT_FALSE(expected.isNull());
    const QRect textArea(90, 370, 550, 50);
    EXPECT_GT(test::psnr(recorded, expected, textArea), 30.0);
    const test::RgbFrame other = referenceText(dir, "other", QString(text).remove('\\'), kGround, {640, 480}, {100, 380});
    ASSERT_FALSE(other.isNull());
    EXPECT_LT(test::psnr(recorded, other, textArea), 25.0) << "the comparison cannot tell one character";

    // The log names the filter in UTF-8: the text may hold any character.
    QFile log(runLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains(QByteArray("[info] ") + QByteArray("水印: ") + "drawtext=")) << logged.right(600).toStdString();
    EXPECT_TRUE(logged.contains(QByteArray("水印'")));
    EXPECT_FALSE(logged.contains(gbkText("水印: ")));
}

TEST_F(SessionRecording, MissingWatermarkPictureStopsTheStart) {
    changeSettings(*session, [&](SessionSettings& s) {
        s.waterMarkType = WaterMarkType::Picture;
        s.picWaterMark = dir + "/missing.png";
    });
    startInto(dir + "/nopic.mkv");
    EXPECT_EQ(session->state(), SessionState::Stopped);
    ASSERT_EQ(view.boxes.size(), 1);
    EXPECT_EQ(view.boxes[0].first, QString::fromUtf8("出错"));
    EXPECT_EQ(view.boxes[0].second, QString::fromUtf8("添加图片水印失败,请检查图片路径是否正确  "));
    session->joinFinishingThreads();
    EXPECT_TRUE(finished().empty());
}

TEST_F(SessionRecording, BadScreenIndexStartsNothing) {
    session->recordScreen(1);
    ASSERT_EQ(view.boxes.size(), 1);
    EXPECT_EQ(view.boxes[0].first, QString::fromUtf8("错误"));
    EXPECT_EQ(view.boxes[0].second, QString::fromUtf8("屏幕index参数错误"));
    EXPECT_EQ(session->state(), SessionState::Idle);
    EXPECT_EQ(session->recordingSerial(), 0);
}

}  // namespace
}  // namespace tavrisk

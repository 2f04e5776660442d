// An input whose server stops answering for a while (the sound server or the
// X server stopped) does not stop the file: the live input goes on being
// written at its own times, the stalled one is bridged (silence, the last
// picture again), and the report names the stretch.
#include "ProgramRuns.h"

#include "Instrumented.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace tavrisk::test {
namespace {

struct StreamSpans {
    double video = 0;
    double audio = 0;
};

// The length of each stream, from its last packet's end.
StreamSpans streamSpans(const QString& path) {
    QByteArray out;
    runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,duration:stream_tags=DURATION",
                           "-of", "json", path},
               &out);
    StreamSpans spans;
    for (const QJsonValue& value : QJsonDocument::fromJson(out).object().value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        // Matroska keeps each stream's length as a tag (hh:mm:ss.fraction).
        QString text = stream.value("tags").toObject().value("DURATION").toString();
        double seconds = stream.value("duration").toString().toDouble();
        if (!text.isEmpty()) {
            const QStringList parts = text.split(':');
            if (parts.size() == 3)
                seconds = parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble();
        }
        (stream.value("codec_type").toString() == "video" ? spans.video : spans.audio) = seconds;
    }
    return spans;
}

TEST_F(ProgramRuns, StalledInputIsBridgedAndReported) {
    struct Case {
        const char* id;
        bool soundServer;     // which server stops: the sound server, else the display
        int frozenSeconds;    // longer than the screen input's queue holds, shorter than the watchdog waits
        const char* note;     // the report's line for the stretch (UTF-8)
    };
    const Case cases[] = {
        {"sound-stalls", true, 8, "声音输入没有响应，这段时间录入的是静音"},
        {"screen-stalls", false, 8, "屏幕输入没有响应，这段时间的画面是静止的"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SoundServer sound;
        sound.startTone();
        XDisplay screen(640, 480);
        screen.exportToEnvironment();
        screen.startMovingContent(320, 240);
        ProgramCopy recorder(c.id, sockets);
        recorder.setVariable("PULSE_SERVER", sound.serverString());
        const QString video = videos + "/" + c.id + ".mkv";
        recorder.start({"-filePath", video, "-instanceId", c.id, "-videoFrameRate", "30", "-audioDev",
                        QString::fromUtf8("声卡(电脑播放的声音)")});
        ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----"), 20000));
        QElapsedTimer run;
        run.start();
        QThread::sleep(3);
        if (c.soundServer)
            sound.setFrozen(true);
        else
            screen.setFrozen(true);
        QThread::sleep(c.frozenSeconds);
        sound.setFrozen(false);
        screen.setFrozen(false);
        QThread::sleep(5);
        EXPECT_EQ(ProgramCopy(QString(c.id) + "-stopper", sockets).run({"-stop", "-instanceId", c.id}), 0);
        const double ranSeconds = run.elapsed() / 1000.0;
        ASSERT_TRUE(recorder.waitForExit(30000));
        EXPECT_EQ(recorder.exitCode(), 0) << recorder.standardError().toStdString();

        // The whole run is in the file, in both streams.
        const MediaInfo info = probeMedia(video);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.audioCodec, "aac");
        EXPECT_GT(info.durationSec, ranSeconds - 1.5) << "ran " << ranSeconds << " s";
        const StreamSpans spans = streamSpans(video);
        EXPECT_GT(spans.video, ranSeconds - 1.5) << "ran " << ranSeconds << " s";
        EXPECT_NEAR(spans.audio, spans.video, 0.5) << "the sound and the pictures parted";

        const QString report = QString::fromUtf8(readAll(video + ".log.txt"));
        EXPECT_TRUE(report.contains(QString::fromUtf8("注意: ")) && report.contains(QString::fromUtf8(c.note)))
            << report.toStdString();
        EXPECT_FALSE(recorder.log().contains(gbk("阻塞"))) << "the stall restarted the recording";
    }
}

}  // namespace
}  // namespace tavrisk::test

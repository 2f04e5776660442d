// The program itself recording from the command line and stopped by a second
// process, on a real X display and sound server.
#include "TestServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

QString program() { return qEnvironmentVariable("TAVRISK_BUILD_DIR") + "/tavrisk"; }

// Every line of a one-file report without pauses, in order.
void expectReportLayout(const QString& text, const QString& path, const QString& hash) {
    const QString stamp = QString::fromUtf8("\\d{4}年\\d{2}月\\d{2}日\\d{2}时\\d{2}分\\d{2}秒");
    const int width = path.size() + 10;
    const QStringList expected = {
        "Tavrisk 1\\.8\\.0\\.1199",
        QString::fromUtf8("录像开始时间为") + stamp,
        QString::fromUtf8("录制期间无任何暂停"),
        QString::fromUtf8("录像结束时间为") + stamp,
        "",
        QString::fromUtf8("视频总时长：\\d{2}:\\d{2}:\\d{2}"),
        QString::fromUtf8("视频总大小：(\\d+KB|\\d+\\.\\dMB|\\d+\\.\\dG)"),
        QString::fromUtf8("生成视频文件总数：1 ,其文件名和SHA256哈希值分别为："),
        QRegularExpression::escape("    " + path.leftJustified(width) + hash.leftJustified(width)),
        "",
        QString::fromUtf8("审计日志：") + QRegularExpression::escape(QFileInfo(path).fileName() + ".audit.jsonl"),
        QString::fromUtf8("签名公钥指纹\\(SHA256\\)：[0-9a-f]{64}"),
        QString::fromUtf8("可信时间戳：未设置时间戳服务器"),
    };
    const QStringList lines = text.split('\n');
    ASSERT_GE(lines.size(), expected.size()) << text.toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        const QRegularExpression line("^" + expected[i] + "$");
        EXPECT_TRUE(line.match(lines[i]).hasMatch()) << "line " << i + 1 << ": " << lines[i].toStdString();
    }
    for (int i = expected.size(); i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].isEmpty()) << "unexpected line " << i + 1 << ": " << lines[i].toStdString();
}

class SessionCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        display.exportToEnvironment();
        sound.exportToEnvironment();
        sound.startTone(660.0);
        QThread::msleep(1000);  // the sink's monitor carries the tone from here on
        dir = test::makeScratchDir(QString::fromUtf8("cli 'q' \"d\" 录像"));
    }
    // Starts a recording instance and waits until it has had time to record.
    void startRecorder(QProcess& p, const QStringList& args) {
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        // The program's screen table must be the X display it records.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        p.setProcessEnvironment(env);
        p.start(program(), args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    test::XDisplay display{640, 480};
    test::SoundServer sound;
    QString dir;
};

TEST_F(SessionCommandLine, RecordsUntilStoppedFromAnotherProcess) {
    const QString id = "job-" + QString::number(QCoreApplication::applicationPid());
    QProcess recorder;
    startRecorder(recorder, {"-filePath", dir + "/rec.mkv", "-instanceId", id, "-audioDev",
                             QString::fromUtf8("声卡(电脑播放的声音)"), "-videoFrameRate", "10"});
    // Recording has begun once the file is there; then let it run a while.
    for (int waited = 0; !QFile::exists(dir + "/rec.mkv") && waited < 20000; waited += 50)
        ASSERT_FALSE(recorder.waitForFinished(50)) << "the recorder ended before the stop";
    ASSERT_FALSE(recorder.waitForFinished(3000)) << "the recorder ended before the stop";

    EXPECT_EQ(test::runProgram(program(), {"-stop", "-instanceId", id}), 0);
    ASSERT_TRUE(recorder.waitForFinished(30000));
    EXPECT_EQ(recorder.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(recorder.exitCode(), 0);

    const QFileInfo video(dir + "/rec.mkv");
    ASSERT_TRUE(video.exists());
    const test::MediaInfo info = test::probeMedia(video.filePath());
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.width, 640);
    EXPECT_GT(info.durationSec, 2.0);
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_GT(test::meanVolumeDb(video.filePath()), -35.0) << "the tone must be audible";

    // The report beside the video names it with the digest sha256sum gives,
    // and its manifest checks out.
    QByteArray sum;
    ASSERT_EQ(test::runProgram("sha256sum", {video.filePath()}, &sum), 0);
    QFile report(video.filePath() + ".log.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    expectReportLayout(QString::fromUtf8(text), video.filePath(), QString::fromLatin1(sum.left(64)));
    QProcess check;
    check.setWorkingDirectory(dir);
    check.start("sha256sum", {"-c", video.filePath() + ".sha256"});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    // The program's own check agrees, in a folder named with quotes, blanks
    // and CJK characters.
    QByteArray verdicts;
    EXPECT_EQ(test::runProgram(program(), {"-verify", video.filePath() + ".log.txt"}, &verdicts), 0)
        << verdicts.toStdString();
}

}  // namespace
}  // namespace tavrisk

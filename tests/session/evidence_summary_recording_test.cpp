// The program itself recording from the command line on a real X display
// whose picture the test paints: the summary beside the report lists the
// digest sha256sum gives and the report's times, has one picture a second,
// and its first and last pictures show what the screen showed then.
#include "session/EvidenceSummary.h"

#include "PaintedWindows.h"
#include "summary_checks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace tavrisk {
namespace {

constexpr unsigned kRed = 0xff0000;
constexpr unsigned kGreen = 0x00ff00;

QString program() { return qEnvironmentVariable("TAVRISK_BUILD_DIR") + "/tavrisk"; }

QString reportStamp(const QString& report, const char* label) {
    const QString marker = QString::fromUtf8(label);
    for (const QString& line : report.split('\n'))
        if (line.startsWith(marker))
            return line.mid(marker.size()).trimmed();
    return {};
}

class SummaryRecording : public ::testing::Test {
protected:
    void SetUp() override {
        display.exportToEnvironment();
        sound.exportToEnvironment();
        dir = test::makeScratchDir(QString::fromUtf8("summary-rec 录像"));
    }
    // Records red for a while and then green, and stops the recorder.
    void record(const QString& video, const QStringList& options) {
        test::PaintedWindows painter(display.name());
        painter.paintBackground(kRed);
        const QString id = "summary-" + QString::number(QCoreApplication::applicationPid());
        QProcess recorder;
        recorder.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        recorder.setProcessEnvironment(env);
        recorder.start(program(), QStringList{"-filePath", video, "-instanceId", id, "-videoFrameRate", "15",
                                              "-audioDev", QString::fromUtf8("声卡(电脑播放的声音)")} + options);
        ASSERT_TRUE(recorder.waitForStarted(10000));
        for (int waited = 0; !QFile::exists(video) && waited < 20000; waited += 50)
            ASSERT_FALSE(recorder.waitForFinished(50)) << "the recorder ended before the stop";
        ASSERT_FALSE(recorder.waitForFinished(3000)) << "the recorder ended before the stop";
        painter.paintBackground(kGreen);
        ASSERT_FALSE(recorder.waitForFinished(3000)) << "the recorder ended before the stop";
        EXPECT_EQ(test::runProgram(program(), {"-stop", "-instanceId", id}), 0);
        ASSERT_TRUE(recorder.waitForFinished(60000));
        EXPECT_EQ(recorder.exitCode(), 0);
    }
    test::XDisplay display{640, 480};
    test::SoundServer sound;
    QString dir;
};

TEST_F(SummaryRecording, SummaryBesideTheReportShowsTheRecording) {
    const QString video = dir + "/rec.mkv";
    record(video, {"-pdfThumbnailSeconds", "1"});
    const QString pdf = video + ".pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_GE(test::pdfPages(pdf), 2);

    QByteArray sum;
    ASSERT_EQ(test::runProgram("sha256sum", {video}, &sum), 0);
    const QString hash = QString::fromLatin1(sum.left(64));
    QFile reportFile(video + ".log.txt");
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(reportFile.readAll());
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(hash));
    EXPECT_TRUE(text.contains("rec.mkv"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("录像开始时间：") + reportStamp(report, "录像开始时间为")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("录像结束时间：") + reportStamp(report, "录像结束时间为")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("宽 640，高 480"))) << text.toStdString();
    // The key that signed the report, as the report names it.
    const QString fingerprint = reportStamp(report, "签名公钥指纹(SHA256)：");
    EXPECT_EQ(fingerprint.size(), 64) << report.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("签名密钥指纹：") + fingerprint)) << text.toStdString();
    const std::optional<QMap<QString, QString>> listed = summaryListedHashes(pdf);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (QMap<QString, QString>{{"rec.mkv", hash}}));

    // One picture for each second of the file, in order.
    const double seconds = test::probeMedia(video).durationSec;
    const QList<int> captions = test::captionSeconds(text);
    ASSERT_FALSE(captions.isEmpty());
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(captions[i], i);
    EXPECT_LE(std::abs(captions.size() - seconds), 1.0) << seconds << " s of video";

    // The first picture from the red start, the last from the green end.
    const int dpi = 60;
    const QImage page = test::renderPage(pdf, 2, dpi);
    ASSERT_FALSE(page.isNull());
    const QColor first = test::cellColour(page, 0, dpi);
    const QColor last = test::cellColour(page, int(captions.size()) - 1, dpi);
    EXPECT_TRUE(test::near(first, kRed)) << test::describe(first);
    EXPECT_TRUE(test::near(last, kGreen)) << test::describe(last);
}

TEST_F(SummaryRecording, TurnedOffNoSummary) {
    const QString video = dir + "/off.mkv";
    record(video, {"-pdfSummary", "false"});
    EXPECT_TRUE(QFileInfo::exists(video + ".log.txt"));
    EXPECT_FALSE(QFileInfo::exists(video + ".pdf"));
}

}  // namespace
}  // namespace tavrisk

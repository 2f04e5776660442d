// The evidence summary of video files with known pictures: its text, its
// pictures at known moments, the digests it embeds, and files it must
// refuse because they are no longer the files that were hashed.
#include "session/EvidenceSummary.h"
#include "session/EvidenceSummarySheet.h"
#include "session/HashReport.h"
#include "recording/HashedFiles.h"

#include "summary_checks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tavrisk {
namespace {

using test::cellColour;
using test::describe;
using test::near;

constexpr unsigned kRed = 0xff0000;
constexpr unsigned kGreen = 0x00ff00;
constexpr unsigned kBlue = 0x0000ff;
constexpr unsigned kPauseMark = 0xffe09c;
constexpr unsigned kFileMark = 0xc8dcff;

const QDateTime kStart(QDate(2024, 3, 5), QTime(14, 7, 9));

class EvidenceSummaryFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "evidence_summary_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        // The font the program lays beside itself, as main adds it.
        QFontDatabase::addApplicationFont(qEnvironmentVariable("TAVRISK_BUILD_DIR") + "/msyh.ttc");
    }
    void SetUp() override { dir = test::makeScratchDir(QString::fromUtf8("summary 录像")); }

    // The facts of a recording of `paths`, hashed as a recording's end does.
    SummaryFacts factsFor(const QStringList& paths) {
        SummaryFacts facts;
        facts.lastPath = paths.last();
        facts.programVersion = "1.8.0.1199";
        facts.host = "host-a";
        facts.user = QString::fromUtf8("调查员");
        facts.start = kStart;
        facts.captureRect = QRect(0, 0, 640, 360);
        facts.screenText = "screen-0";
        for (const QString& path : paths) {
            const QString hash = hashFile(path);
            EXPECT_EQ(hash.size(), 64) << path.toStdString();
            facts.files.push_back({path, hash, QFileInfo(path).size()});
            facts.recordedMs += probeDuration(path) * 1000;
        }
        facts.end = kStart.addMSecs(facts.recordedMs);
        return facts;
    }
    QString dir;
};

// Two files of a split recording with a minute's pause in the first, one
// picture a second: every digest and name is in the text, each picture
// shows what the video showed at its moment, the pause and the second file
// are marked where they happened, and the captions' wall-clock times skip
// the pause.
TEST_F(EvidenceSummaryFiles, PicturesShowTheirMomentsAndTheTextListsEveryDigest) {
    const QString first = dir + QString::fromUtf8("/屏幕录像.mkv");
    const QString second = dir + QString::fromUtf8("/屏幕录像_1.mkv");
    test::makeColourVideo(first, {"red", "lime"}, 3.0);
    test::makeColourVideo(second, {"blue"}, 4.0);
    SummaryFacts facts = factsFor({first, second});
    facts.pauses.push_back({kStart.addSecs(3), kStart.addSecs(63)});
    facts.end = facts.end.addSecs(60);
    facts.thumbnailSeconds = 1;
    facts.signingKeyFingerprint = "SHA256:4f2a9c0e";
    facts.timestampStatus = QString::fromUtf8("已获得");

    QString error;
    ASSERT_TRUE(writeEvidenceSummary(facts, &error)) << error.toStdString();
    const QString pdf = summaryPdfPath(second);
    ASSERT_EQ(pdf, second + ".pdf");
    EXPECT_EQ(test::pdfPages(pdf), 2);

    const QString text = test::pdfText(pdf);
    for (const SummaryFile& file : facts.files) {
        EXPECT_TRUE(text.contains(file.hash)) << file.hash.toStdString();
        EXPECT_TRUE(text.contains(QFileInfo(file.path).fileName())) << file.path.toStdString();
    }
    for (const char* line : {"录像开始时间：2024年03月05日14时07分09秒", "录像结束时间：2024年03月05日14时08分19秒",
                             "2024年03月05日14时07分12秒暂停录制", "用户：调查员", "SHA256:4f2a9c0e",
                             "可信时间戳：已获得"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    // The picture three seconds into the recording was taken after the pause.
    EXPECT_TRUE(text.contains(QString::fromUtf8("03-05 14:08:12")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("03-05 14:08:15")));  // the second file's first
    EXPECT_EQ(test::captionSeconds(text), (QList<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3}));

    // Cells: file 1, red 0-2, pause, green 3-5, file 2, blue 0-3.
    const int dpi = 60;
    const QImage page = test::renderPage(pdf, 2, dpi);
    ASSERT_FALSE(page.isNull());
    const std::vector<std::pair<int, unsigned>> expected = {
        {0, kFileMark}, {1, kRed},   {2, kRed},   {3, kRed},  {4, kPauseMark}, {5, kGreen},  {6, kGreen},
        {7, kGreen},    {8, kFileMark}, {9, kBlue}, {10, kBlue}, {11, kBlue},     {12, kBlue}};
    for (const auto& [cell, colour] : expected) {
        // A mark's text is in its middle: its colour shows near a corner.
        const bool mark = colour == kPauseMark || colour == kFileMark;
        const QColor seen = cellColour(page, cell, dpi, mark ? QPointF(0.1, 0.1) : QPointF(0.5, 0.5));
        EXPECT_TRUE(near(seen, colour, mark ? 12 : 60)) << "cell " << cell << " is " << describe(seen);
    }
    EXPECT_TRUE(near(cellColour(page, 13, dpi), 0xffffff, 5)) << "no picture past the end";

    // The digests come back out of the document as they went in.
    const std::optional<QMap<QString, QString>> listed = summaryListedHashes(pdf);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (QMap<QString, QString>{{QFileInfo(first).fileName(), facts.files[0].hash},
                                              {QFileInfo(second).fileName(), facts.files[1].hash}}));
}

// Only the bytes that were hashed may be shown: a file written to, touched,
// replaced or never hashed leaves no summary, and the video stays as it was.
// The summary never goes over a name that is taken, nor through a link.
TEST_F(EvidenceSummaryFiles, FilesThatAreNotTheHashedOnesLeaveNoSummary) {
    struct Case {
        const char* what;
        std::function<void(const QString& video, SummaryFacts& facts)> change;
        bool written;
    };
    const Case cases[] = {
        {"unchanged", [](const QString&, SummaryFacts&) {}, true},
        {"appended to",
         [](const QString& video, SummaryFacts&) {
             QFile f(video);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("x");
         },
         false},
        {"touched", [](const QString& video, SummaryFacts&) {
             QThread::msleep(20);
             ASSERT_EQ(test::runProgram("touch", {video}), 0);
         }, false},
        {"replaced by a copy",
         [](const QString& video, SummaryFacts&) {
             ASSERT_TRUE(QFile::copy(video, video + ".copy"));
             ASSERT_TRUE(QFile::remove(video));
             ASSERT_TRUE(QFile::rename(video + ".copy", video));
         },
         false},
        {"listed with another digest",
         [](const QString&, SummaryFacts& facts) { facts.files[0].hash = QString(64, 'a'); }, false},
        {"summary name taken",
         [](const QString& video, SummaryFacts&) {
             QFile f(video + ".pdf");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("mine");
         },
         false},
        {"summary name a link",
         [](const QString& video, SummaryFacts&) {
             ASSERT_EQ(::symlink(qPrintable(video + ".target"), qPrintable(video + ".pdf")), 0);
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString video = dir + "/v" + QString::number(n++) + ".mkv";
        test::makeColourVideo(video, {"red"}, 1.0);
        SummaryFacts facts = factsFor({video});
        facts.thumbnailSeconds = 1;
        c.change(video, facts);
        const QFileInfo taken(video + ".pdf");
        const QByteArray before = taken.exists() || taken.isSymLink() ? QByteArray("taken") : QByteArray();
        QString error;
        EXPECT_EQ(writeEvidenceSummary(facts, &error), c.written) << error.toStdString();
        if (c.written) {
            EXPECT_GT(test::pdfPages(video + ".pdf"), 1);
        } else if (before.isEmpty()) {
            EXPECT_FALSE(QFileInfo(video + ".pdf").exists() || QFileInfo(video + ".pdf").isSymLink());
        } else {
            QFile kept(video + ".pdf");
            if (!QFileInfo(video + ".pdf").isSymLink()) {
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), QByteArray("mine"));
            }
            EXPECT_FALSE(QFileInfo::exists(video + ".target")) << "written through the link";
        }
        EXPECT_TRUE(QFileInfo::exists(video));
        // Nothing half-written is left beside the video.
        const QStringList left = QDir(dir).entryList({QFileInfo(video).fileName() + "*"}, QDir::Files | QDir::System);
        for (const QString& name : left)
            EXPECT_TRUE(name == QFileInfo(video).fileName() || name == QFileInfo(video).fileName() + ".pdf" ||
                        name.startsWith(QFileInfo(video).fileName() + ".pdf.page"))
                << name.toStdString();
    }
}

// A region's odd sizes give pictures whose rows are no multiple of the
// scaler's blocks (a sanitizer build sees any write past them).
TEST_F(EvidenceSummaryFiles, PicturesOfRegionSizedVideos) {
    for (const char* size : {"334x218", "1366x768", "202x1078"}) {
        SCOPED_TRACE(size);
        const QString video = dir + "/region-" + size + ".mkv";
        test::makeColourVideo(video, {"red"}, 1.0, size);
        SummaryFacts facts = factsFor({video});
        facts.thumbnailSeconds = 1;
        QString error;
        ASSERT_TRUE(writeEvidenceSummary(facts, &error)) << error.toStdString();
        const QImage page = test::renderPage(summaryPdfPath(video), 2, 60);
        EXPECT_TRUE(near(cellColour(page, 0, 60), kRed)) << describe(cellColour(page, 0, 60));
    }
}

TEST(EvidenceSummaryListing, AnythingButASummaryListsNothing) {
    const QString dir = test::makeScratchDir("summary-listing");
    QFile plain(dir + "/plain.pdf");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("%PDF-1.4\n<?xpacket begin=\"\" id=\"x\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"w\"?>");
    plain.close();
    EXPECT_FALSE(summaryListedHashes(dir + "/plain.pdf"));
    EXPECT_FALSE(summaryListedHashes(dir + "/missing.pdf"));
    EXPECT_FALSE(summaryListedHashes(dir));
}

// The interval: the smallest usual step that keeps the pictures and marks
// within 20 pages of 18.
TEST(EvidenceSummarySheet, IntervalKeepsTheSheetWithinTwentyPages) {
    struct Case {
        std::int64_t recordedMs;
        int markers;
        int seconds;
    };
    const Case cases[] = {
        {0, 0, 1},           {60'000, 0, 1},         {360'000, 0, 1},         {360'001, 0, 2},
        {3'600'000, 0, 10},  {3'600'000, 1, 15},     {8 * 3'600'000, 0, 120}, {24 * 3'600'000, 3, 300},
        {360LL * 3'600'000, 0, 3600}, {720LL * 3'600'000, 0, 7200},
    };
    for (const Case& c : cases) {
        const int seconds = summaryIntervalSeconds(c.recordedMs, c.markers);
        EXPECT_EQ(seconds, c.seconds) << c.recordedMs << " ms, " << c.markers << " marks";
        const std::int64_t pictures = (c.recordedMs + seconds * 1000LL - 1) / (seconds * 1000LL);
        EXPECT_LE(pictures + c.markers, kSummaryMaxSheetPages * kSummaryColumns * kSummaryRows);
    }
}

// A pause moves the wall clock of everything recorded after it, a pause the
// recording stopped in moves nothing, and marks fall where they happened.
TEST(EvidenceSummarySheet, WallClockSkipsPausesAndMarksFallInPlace) {
    SummaryFacts facts;
    facts.start = kStart;
    facts.pauses = {{kStart.addSecs(10), kStart.addSecs(70)}, {kStart.addSecs(80), kStart.addSecs(100)},
                    {kStart.addSecs(110), QDateTime()}};
    facts.files.resize(2);
    EXPECT_EQ(wallTimeAt(facts, 0), kStart);
    EXPECT_EQ(wallTimeAt(facts, 9'999), kStart.addMSecs(9'999));
    EXPECT_EQ(wallTimeAt(facts, 10'000), kStart.addSecs(70));
    EXPECT_EQ(wallTimeAt(facts, 25'000), kStart.addSecs(105));
    EXPECT_EQ(wallTimeAt(facts, 40'000), kStart.addSecs(120));
    EXPECT_EQ(pausePositions(facts), (std::vector<std::int64_t>{10'000, 20'000, 30'000}));

    using K = SheetCell::Kind;
    const std::vector<SheetCell> cells = planSheet(facts, {15'000, 15'000}, 5);
    std::vector<std::pair<K, std::int64_t>> got;
    for (const SheetCell& cell : cells)
        got.emplace_back(cell.kind, cell.kind == K::Picture ? cell.fileMs : cell.recordedMs);
    const std::vector<std::pair<K, std::int64_t>> expected = {
        {K::FileStart, 0}, {K::Picture, 0},      {K::Picture, 5'000}, {K::Pause, 10'000}, {K::Picture, 10'000},
        {K::FileStart, 15'000}, {K::Picture, 0}, {K::Pause, 20'000},  {K::Picture, 5'000}, {K::Picture, 10'000},
        {K::Pause, 30'000}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(cells[5].file, 1);
}

}  // namespace
}  // namespace tavrisk

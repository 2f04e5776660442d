// Reports and manifests written for real video files, checked against
// sha256sum and ffprobe.
#include "session/HashReport.h"

#include "TestServices.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <functional>
#include <cmath>
#include <thread>

using namespace tavrisk;
using tavrisk::test::makeScratchDir;
using tavrisk::test::runProgram;

namespace {

// Wall time fixed; steady time frozen or jumping ten seconds per reading, so
// that a grace time runs out after a few readings and real waits stay short.
class TestClock final : public Clock {
public:
    // The stepping mode is fixed at construction. With false, steady time stays at zero for the
    // whole test.
    explicit TestClock(bool stepping) : stepping_(stepping) {}
    // In stepping mode every reading adds ten seconds before it returns, so the first call gives
    // 10e9 ns and the second 20e9 ns. In frozen mode it returns zero. The method is const, so
    // `now_` has to be mutable, and it is atomic because the finishing thread and the test thread
    // may both read the clock.
    std::int64_t steadyNs() const override {
        return stepping_ ? now_ += 10'000'000'000 : now_.load();
    }
    // The wall time is the same clock time that kEnd spells out, so the end line the report writes
    // from this clock can be compared exactly.
    QDateTime wallNow() const override { return QDateTime(QDate(2024, 3, 5), QTime(15, 12, 30)); }

private:
    bool stepping_;
    // This counter is shared by every reader of this clock. Each stepping call advances it by one
    // step that no other call also takes.
    mutable std::atomic<std::int64_t> now_{0};
};

// Any non-zero exit gives an empty string, which then fails the equality checks. The first 64
// bytes of the output are the hex digest that sha256sum prints before the file name.
QString sha256sum(const QString& path) {
    QByteArray out;
    if (runProgram("sha256sum", {path}, &out) != 0) return {};
    return QString::fromLatin1(out.left(64));
}

// The probed duration is rounded down to whole seconds, so a file probed at 2.9 s counts as 2. The
// expected totals are sums of these floors.
std::int64_t ffprobeSeconds(const QString& path) {
    return static_cast<std::int64_t>(std::floor(test::probeMedia(path).durationSec));
}

// A file that cannot be opened gives an empty list.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // A final newline leaves one empty last element, which is dropped here: "a\nb\n" gives {"a",
    // "b"}, while "a\nb" stays the same.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A report is never written over: each case of a table removes the last one.
void removeReport(const QString& lastPath) {
    // QFile::remove only returns false when a name is absent, so calling this before the first
    // case is harmless.
    QFile::remove(lastPath + ".log.txt");
    QFile::remove(lastPath + ".sha256");
}

// Pads with spaces up to `width` and never cuts text that is longer. For example, "abcdefg" at
// width 5 comes back unchanged because the pad count is max(0, -2) = 0.
QString padded(const QString& text, int width) {
    return text + QString(std::max(0, width - int(text.size())), ' ');
}

const QString kStart = QString::fromUtf8("2024年03月05日14时07分09秒");
const QString kEnd = QString::fromUtf8("录像结束时间为2024年03月05日15时12分30秒");

class HashReportFiles : public ::testing::Test {
protected:
    // The fixture's clock is installed before any code under test can read it. The base name holds
    // non-ASCII characters and several dots, so extension and suffix handling meet both.
    void SetUp() override {
        setClock(&clock_);
        dir_ = makeScratchDir("hash-report");
        base_ = dir_ + QString::fromUtf8("/屏幕录像_2024.03.05_14.07.09.123");
    }
    // The global clock is cleared before `clock_` dies with the fixture, so nothing is left
    // pointing at a destroyed clock.
    void TearDown() override {
        setClock(nullptr);
        QDir(dir_).removeRecursively();
    }

    // A small real video of `seconds` seconds.
    QString makeVideo(const QString& path, int seconds) {
        // The clip is a generated test pattern, so no input file is needed. `-nostdin` keeps
        // ffmpeg from reading the terminal.
        const int code = runProgram("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                               "testsrc=size=160x120:rate=10", "-t", QString::number(seconds),
                                               "-c:v", "libx264", "-preset", "ultrafast", path});
        // This is EXPECT rather than ASSERT because the helper returns a value. The path is still
        // handed back, and the checks on the missing file fail later.
        EXPECT_EQ(code, 0) << path.toStdString();
        return path;
    }

    // Three files of a split recording, hashed as the switches would.
    QStringList makeSplitRecording() {
        // The clips are 2, 3 and 1 seconds long. Their names follow the base, `_1`, `_2` scheme of
        // a split recording.
        const QStringList paths{makeVideo(base_ + ".mkv", 2), makeVideo(base_ + "_1.mkv", 3),
                                makeVideo(base_ + "_2.mkv", 1)};
        return paths;
    }

    HashReportValues valuesFor(const QString& lastPath, int files, std::int64_t recordedMs) {
        HashReportValues values;
        // Serial 7 is the same key the tests pass to `hashFile`, so the final report finds the
        // digests stored under `table_[7]`.
        values.serial = 7;
        values.lastPath = lastPath;
        values.fileCount = files;
        values.totalRecordedMs = recordedMs;
        values.startText = kStart;
        return values;
    }

    // This clock is frozen and is installed for every test. Only the grace-time test replaces it
    // with a stepping one.
    TestClock clock_{false};
    QString dir_;
    QString base_;
    // Holds digests per serial and per path. It is written by the hashing calls and by the helper
    // thread in one test, always under `lock_`.
    SegmentHashTable table_;
    std::mutex lock_;
};

}  // namespace

TEST_F(HashReportFiles, DigestsEqualSha256sum) {
    const QString empty = dir_ + "/empty.bin";
    const QString large = dir_ + "/large.bin";
    // The temporary QFile is closed when it is destroyed, which leaves a zero-byte file.
    QFile(empty).open(QIODevice::WriteOnly);
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Larger than a read chunk and not a multiple of it.
    QByteArray block(1024 * 1024, '\0');
    // The mixed byte pattern keeps the content from being all zeros. Nine 1 MiB blocks plus the
    // 7-byte tail make 9,437,191 bytes, which is not a whole number of MiB.
    for (int i = 0; i < block.size(); ++i) block[i] = char((i * 31) ^ (i >> 9));
    for (int i = 0; i < 9; ++i) file.write(block);
    file.write("tail!!!");
    file.close();

    for (const QString& path : {empty, large, makeVideo(dir_ + "/v.mp4", 1)}) {
        const QString hash = hashFile(path);
        EXPECT_EQ(hash.size(), 64);
        EXPECT_EQ(hash, sha256sum(path)) << path.toStdString();
    }
    // A missing path and a directory both give an empty digest instead of a hash.
    EXPECT_TRUE(hashFile(dir_ + "/missing.mkv").isEmpty());
    EXPECT_TRUE(hashFile(dir_).isEmpty()) << "a folder has no digest";
}

TEST_F(HashReportFiles, SplitRecordingReportLineByLine) {
    const QStringList paths = makeSplitRecording();
    // The expected total is the sum of the per-file floors, for example 2 + 3 + 1 = 6.
    const std::int64_t video = ffprobeSeconds(paths[0]) + ffprobeSeconds(paths[1]) + ffprobeSeconds(paths[2]);
    ASSERT_GT(video, 0);
    // The first two files are hashed as non-final: no file count and no report. Their digests are
    // only stored in `table_[7]` for the final call to collect.
    for (int i = 0; i < 2; ++i) hashFile(table_, lock_, 7, paths[i], 0, false);

    HashReportValues values = valuesFor(paths[2], 3, 6500);
    // The value is in KB: 1536 × 1024 KB is 1.5 GiB. The few KB of the last file do not move the
    // shown total off "1.5G".
    values.closedSegmentsKB = 1536 * 1024;  // together with the last file just over 1.5G
    values.pauseLog = QString::fromUtf8("2024年03月05日14时20分00秒暂停录制,\t2024年03月05日14时25分00秒继续录制\n"
                                        "2024年03月05日14时30分00秒暂停录制,\t2024年03月05日14时31分00秒继续录制\n");
    // The final call hashes the last file, gathers all three digests and writes the report. It
    // returns the last file's own digest.
    const QString lastHash = hashFile(table_, lock_, 7, paths[2], 3, true, values);
    EXPECT_EQ(lastHash, sha256sum(paths[2]));

    const QStringList lines = readLines(paths[2] + ".log.txt");
    // The column width is the last path's length plus 10. Each file line is four spaces, then the
    // path padded to that width, then the digest padded to it. A 60-character path gives width 70,
    // so a 64-character digest gets 6 spaces after it.
    const int width = paths[2].size() + 10;
    QStringList expected{
        "Tavrisk 1.8.0.1199",
        QString::fromUtf8("录像开始时间为") + kStart,
        QString::fromUtf8("2024年03月05日14时20分00秒暂停录制,\t2024年03月05日14时25分00秒继续录制"),
        QString::fromUtf8("2024年03月05日14时30分00秒暂停录制,\t2024年03月05日14时31分00秒继续录制"),
        kEnd,
        "",
        QString::fromUtf8("视频总时长：") + formatDuration(video),
        QString::fromUtf8("视频总大小：1.5G"),
        QString::fromUtf8("生成视频文件总数：3 ,其文件名和SHA256哈希值分别为："),
    };
    for (const QString& path : paths)
        expected << "    " + padded(path, width) + padded(sha256sum(path), width);
    EXPECT_EQ(lines, expected);
    // A total under a minute prints as hours and minutes of zero, with the seconds zero-padded to
    // two digits: 6 becomes "00:00:06".
    EXPECT_EQ(formatDuration(video), QString("00:00:%1").arg(video, 2, 10, QChar('0')));

    // UTF-8 without a byte-order mark.
    QFile raw(paths[2] + ".log.txt");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw bytes start directly with the text, which proves the file has no byte-order mark
    // before it.
    EXPECT_TRUE(raw.readAll().startsWith("Tavrisk "));
}

TEST_F(HashReportFiles, ManifestPassesSha256sumAndCatchesAChange) {
    const QStringList paths = makeSplitRecording();
    for (int i = 0; i < 2; ++i) hashFile(table_, lock_, 7, paths[i], 0, false);
    hashFile(table_, lock_, 7, paths[2], 3, true, valuesFor(paths[2], 3, 6000));

    // The manifest is named from the last file's bare name, so the check below can run from inside
    // the folder.
    const QString manifest = QFileInfo(paths[2]).fileName() + ".sha256";
    // Under `bash -c`, "check" becomes `$0`, the folder becomes `$1` and the manifest becomes
    // `$2`. The `cd` makes the relative names in the manifest resolve, and `--strict` turns badly
    // formed lines into a failure.
    const QStringList check{"-c", "cd \"$1\" && sha256sum --strict -c \"$2\"", "check", dir_, manifest};
    QByteArray out;
    ASSERT_EQ(runProgram("bash", check, &out), 0) << out.constData();
    // One ": OK" line for each of the three files.
    EXPECT_EQ(out.count(": OK\n"), 3) << out.constData();
    for (const QString& line : readLines(dir_ + "/" + manifest))
        EXPECT_FALSE(line.contains('/')) << "names are relative to the folder";

    QFile middle(paths[1]);
    ASSERT_TRUE(middle.open(QIODevice::ReadWrite));
    middle.seek(middle.size() / 2);
    // `peek` leaves the position unchanged, so the following write replaces exactly the byte that
    // was read.
    const char byte = middle.peek(1).at(0);
    // XOR with 0x55 always changes the byte, because 0x55 is non-zero.
    middle.write(QByteArray(1, char(byte ^ 0x55)));
    middle.close();
    // The same check now exits non-zero and names only the altered middle file as FAILED.
    EXPECT_NE(runProgram("bash", check, &out), 0);
    EXPECT_TRUE(out.contains(QFileInfo(paths[1]).fileName().toUtf8() + ": FAILED")) << out.constData();
}

TEST_F(HashReportFiles, PauseLinesAndNoPause) {
    const QString video = makeVideo(base_ + ".mp4", 1);
    const struct {
        const char* pauseLog;
        QStringList lines;
    } cases[] = {
        {"", {QString::fromUtf8("录制期间无任何暂停")}},
        // Stopped while paused: the open pause entry gets its line break.
        {"2024年03月05日14时20分00秒暂停录制",
         {QString::fromUtf8("2024年03月05日14时20分00秒暂停录制")}},
        {"2024年03月05日14时20分00秒暂停录制,\t2024年03月05日14时21分00秒继续录制\n2024年03月05日14时22分00秒暂停录制",
         {QString::fromUtf8("2024年03月05日14时20分00秒暂停录制,\t2024年03月05日14时21分00秒继续录制"),
          QString::fromUtf8("2024年03月05日14时22分00秒暂停录制")}},
    };
    for (const auto& c : cases) {
        HashReportValues values = valuesFor(video, 1, 1000);
        values.pauseLog = QString::fromUtf8(c.pauseLog);
        // The report is never written over, so each case first removes what the previous case
        // left.
        removeReport(video);
        // Only the pause lines are checked here, so a placeholder digest for the single file is
        // enough.
        ASSERT_TRUE(writeHashReport(values, {{video, "ab"}}));
        const QStringList lines = readLines(video + ".log.txt");
        ASSERT_GE(lines.size(), 3 + c.lines.size());
        EXPECT_EQ(lines.mid(2, c.lines.size()), c.lines) << c.pauseLog;
        EXPECT_EQ(lines.at(2 + c.lines.size()), kEnd) << c.pauseLog;
    }
}

TEST_F(HashReportFiles, WarningWhenRecordedTimeAndVideoDifferByMoreThanFifteenMinutes) {
    const QStringList paths{makeVideo(base_ + ".mkv", 2), makeVideo(base_ + "_1.mkv", 2)};
    QMap<QString, QString> digests;
    for (const QString& p : paths) digests[p] = sha256sum(p);
    const std::int64_t video = ffprobeSeconds(paths[0]) + ffprobeSeconds(paths[1]);
    const QString warning = QString::fromUtf8("警告: 录制时长与生成的视频总时长相差超过15分钟");

    const struct {
        std::int64_t recordedSeconds;
        bool warns;
    } cases[] = {
        {video, false}, {video + 900, false}, {video + 901, true}, {video + 5000, true},
    };
    for (const auto& c : cases) {
        // Milliseconds below a whole second do not count.
        removeReport(paths[1]);
        // The extra 999 ms is dropped: video + 900 s + 999 ms still counts as a difference of 900
        // s and gives no warning.
        ASSERT_TRUE(writeHashReport(valuesFor(paths[1], 2, c.recordedSeconds * 1000 + 999), digests));
        const QStringList lines = readLines(paths[1] + ".log.txt");
        ASSERT_GE(lines.size(), 3);
        // The total shown is the probed video length, not the recorded time.
        EXPECT_EQ(lines.contains(QString::fromUtf8("视频总时长：") + formatDuration(video)), true);
        if (c.warns) {
            // When it warns, the report ends with three lines: an empty line, 100 dashes and the
            // warning.
            EXPECT_EQ(lines.mid(lines.size() - 3),
                      (QStringList{"", QString(100, '-'), warning})) << c.recordedSeconds;
        } else {
            // Without a warning the report ends on a file line, which starts with four spaces.
            EXPECT_TRUE(lines.last().startsWith("    ")) << c.recordedSeconds;
            EXPECT_FALSE(lines.contains(warning)) << c.recordedSeconds;
        }
    }
}

TEST_F(HashReportFiles, UnreadableDurationShowsTheRecordedTimeWithoutWarning) {
    // A file that is no video: its duration cannot be probed.
    const QString broken = base_ + ".mkv";
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    file.close();
    // Both a non-video file and a missing file probe as zero seconds.
    EXPECT_EQ(probeDuration(broken), 0);
    EXPECT_EQ(probeDuration(dir_ + "/missing.mkv"), 0);

    // With no probed duration, the 7200 s of recorded time is shown as 02:00:00, and no warning
    // appears despite the two-hour difference.
    ASSERT_TRUE(writeHashReport(valuesFor(broken, 1, 7200 * 1000), {{broken, sha256sum(broken)}}));
    const QStringList lines = readLines(broken + ".log.txt");
    EXPECT_TRUE(lines.contains(QString::fromUtf8("视频总时长：02:00:00")));
    // The 5000 bytes show as 4KB: 5000 / 1024 is about 4.88, and the expected text is the whole-KB
    // figure below it.
    EXPECT_TRUE(lines.contains(QString::fromUtf8("视频总大小：4KB")));
    EXPECT_FALSE(lines.contains(QString(100, '-')));
}

TEST_F(HashReportFiles, ElevenFilesInPathOrderAndLongPathsWrittenWhole) {
    QMap<QString, QString> digests;
    QStringList names;
    for (int i = 0; i < 11; ++i) {
        // The names are n.mp4 and n_1.mp4 through n_10.mp4. Their digests cycle through the
        // letters a to f.
        const QString name = dir_ + "/n" + (i ? "_" + QString::number(i) : QString()) + ".mp4";
        digests[name] = QString(64, QChar('a' + i % 6));
        names << name;
    }
    // This name is outside the split scheme and is much longer than the column width.
    const QString longPath = dir_ + "/n" + QString(40, 'z') + ".mp4";
    digests[longPath] = QString(64, '9');
    // The count is 12, the eleven split files plus the long one. None of the files exists on disk.
    ASSERT_TRUE(writeHashReport(valuesFor(dir_ + "/n_10.mp4", 12, 3000), digests));

    const QStringList lines = readLines(dir_ + "/n_10.mp4.log.txt");
    const QStringList fileLines = lines.mid(lines.size() - 12);
    // This is string order of the full paths: '.' sorts before '_', so n.mp4 comes first, and
    // "n_10" sorts before "n_2".
    const QStringList order{"/n.mp4", "/n_1.mp4", "/n_10.mp4", "/n_2.mp4", "/n_3.mp4", "/n_4.mp4",
                            "/n_5.mp4", "/n_6.mp4", "/n_7.mp4", "/n_8.mp4", "/n_9.mp4"};
    for (int i = 0; i < order.size(); ++i)
        EXPECT_TRUE(fileLines[i].startsWith("    " + dir_ + order[i] + " ")) << fileLines[i].toStdString();
    // The long path overflows its column, so the digest follows it with no space. Only the digest
    // is padded, by the width minus 64.
    EXPECT_EQ(fileLines.last(), "    " + longPath + QString(64, '9') +
                                    QString(QString(dir_ + "/n_10.mp4").size() + 10 - 64, ' '));
    // Without a probe-able file the recorded time stands in.
    EXPECT_TRUE(lines.contains(QString::fromUtf8("视频总时长：00:00:03")));
}

TEST_F(HashReportFiles, ReportThatCannotBeCreatedIsSkipped) {
    // The parent folders do not exist, so the report cannot be created. The call reports false and
    // leaves nothing behind.
    const QString inMissingFolder = dir_ + "/no/such/folder/x.mkv";
    EXPECT_FALSE(writeHashReport(valuesFor(inMissingFolder, 1, 1000), {}));
    EXPECT_FALSE(QFileInfo::exists(inMissingFolder + ".log.txt"));
}

// Whatever already has the report's or the manifest's name (a file, a link to
// someone else's file, a dangling link) is left exactly as it is: that one is
// not written, nothing else is touched, and no temporary file stays behind.
TEST_F(HashReportFiles, ExistingNamesAreNeverWrittenThrough) {
    const QString video = makeVideo(base_ + ".mkv", 1);
    const QString victim = dir_ + "/victim.txt";
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep me");
    v.close();
    // The cases plant a link to the victim under each name, a dangling link, and a plain file
    // holding "old".
    struct Case { const char* suffix; std::function<void(const QString&)> plant; } const cases[] = {
        {".log.txt", [&](const QString& at) { QFile::link(victim, at); }},
        {".sha256", [&](const QString& at) { QFile::link(victim, at); }},
        {".log.txt", [&](const QString& at) { QFile::link(dir_ + "/nowhere.txt", at); }},
        {".sha256", [&](const QString& at) { QFile f(at); f.open(QIODevice::WriteOnly); f.write("old"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        removeReport(video);
        const QString planted = video + c.suffix;
        c.plant(planted);
        // The state of the planted name is captured before the write so it can be compared
        // afterwards.
        const QFileInfo before(planted);
        // The call reports false because one of its two outputs could not be written.
        EXPECT_FALSE(writeHashReport(valuesFor(video, 1, 1000), {{video, QString(64, 'a')}}));
        QFile check(victim);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("keep me"));
        EXPECT_EQ(QFileInfo(planted).isSymLink(), before.isSymLink());
        // Writing through the dangling link would have created its target.
        EXPECT_FALSE(QFileInfo::exists(dir_ + "/nowhere.txt"));
        // The other one, whose name was free, is written whole.
        const QString other = video + (QString(c.suffix) == ".log.txt" ? ".sha256" : ".log.txt");
        EXPECT_GT(QFileInfo(other).size(), 0);
        // No temporary file matching `*.part*`, hidden ones included, is left in the folder.
        EXPECT_TRUE(QDir(dir_).entryList({"*.part*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The final hash waits for a switch's digest that is still to come.
TEST_F(HashReportFiles, FinalHashWaitsForALateSegmentDigest) {
    const QString last = makeVideo(base_ + "_1.mkv", 1);
    // This file is never on disk, so the only way its digest can reach the report is through
    // `table_`.
    const QString first = base_ + ".mkv";  // never on disk: only the other thread knows it
    const QString lateHash(64, 'c');
    // After 300 ms the thread stores the late digest under `lock_`, the same mutex the final hash
    // uses.
    std::thread segment([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard<std::mutex> guard(lock_);
        table_[7][first] = lateHash;
    });
    // The final call with count 2 has to wait for the first file's digest. The fixture's clock is
    // frozen here, so steady time does not advance while it waits.
    hashFile(table_, lock_, 7, last, 2, true, valuesFor(last, 2, 1000));
    // The thread is joined before the report is read, so its write has finished.
    segment.join();
    const QStringList lines = readLines(last + ".log.txt");
    const int width = last.size() + 10;
    EXPECT_TRUE(lines.contains("    " + padded(first, width) + padded(lateHash, width)));
}

// A digest that never comes does not hold the finishing thread: after the
// grace time the files are read directly, and one that cannot be read is
// left out.
TEST_F(HashReportFiles, FinalHashReadsMissingFilesAfterTheGraceTime) {
    TestClock stepping(true);
    // Replaces the frozen fixture clock, so each steady reading jumps ten seconds and the grace
    // time passes after a few readings.
    setClock(&stepping);
    // The middle file is never created, so it can be neither found in the table nor read.
    const QStringList paths{makeVideo(base_ + ".mkv", 1), base_ + "_1.mkv", makeVideo(base_ + "_2.mkv", 1)};
    hashFile(table_, lock_, 7, paths[2], 3, true, valuesFor(paths[2], 3, 2000));

    // The table is read under the same lock that the hashing code uses.
    std::lock_guard<std::mutex> guard(lock_);
    // The unreadable middle file is left out. The first file was hashed directly and stored under
    // its path.
    EXPECT_EQ(table_[7].keys(), (QStringList{paths[0], paths[2]}));
    EXPECT_EQ(table_[7][paths[0]], sha256sum(paths[0]));
    const QStringList lines = readLines(paths[2] + ".log.txt");
    // The stated total is still 3, even though only two files are listed.
    EXPECT_TRUE(lines.contains(QString::fromUtf8("生成视频文件总数：3 ,其文件名和SHA256哈希值分别为：")));
    // Only the two readable files get a line, each starting with four spaces and an absolute path.
    EXPECT_EQ(lines.filter(QRegularExpression("^    /")).size(), 2);
}

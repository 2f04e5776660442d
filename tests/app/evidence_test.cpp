// The evidence of real recordings made by the program: its audit log, its
// signatures and timestamps, checked by `tavrisk -verify` and by openssl, and
// every kind of tampering caught and named.
#include "ProgramRuns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <functional>

namespace tavrisk::test {
namespace {

struct Verification {
    int status = -1;
    QString text;
};

QByteArray lines(const QString& path) { return readAll(path); }

// Removing the old file first means the write never passes through a link already at the path, and
// always starts from an empty file. A failed open is a fatal assertion, which only returns from
// this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Only plain and hidden files are copied, not subfolders. QFile::copy will not overwrite, so any
// name already in the target fails the assertion.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name)) << name.toStdString();
}

// The fixture is built on ProgramRuns, which provides the videos folder, the sockets shared by
// program copies, recording() and waitUntil(). It adds helpers to record and stop, to run -verify,
// and to write a setting before a program copy starts.
class Evidence : public ProgramRuns {
protected:
    // Records from the command line until stopped by a second process; the
    // seconds from the stop request to the recorder's exit.
    double recordAndStop(ProgramCopy& recorder, const QString& id, const QStringList& extra = {}) {
        // The recording has no reason to stop on its own. Only the -stop sent by the second
        // program copy below ends it.
        recorder.start(recording(id) + QStringList{"-showFolder", "false"} + extra);
        const QString video = videos + "/" + id + ".mkv";
        // The stop must not be sent before the recording has begun, so this waits up to 20 s for
        // the video file to exist.
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(video); }, 20000)) << "no video appeared";
        // These 2.5 s give every recording some length. The timestamp test relies on this when it
        // expects a duration above 1.5 s.
        QThread::msleep(2500);
        // The stopper gets its own name but the same sockets, and addresses the recorder by its
        // instance id.
        ProgramCopy stopper(id + "-stop", sockets);
        // The clock starts before the stopper runs, so the measured time covers both the stop
        // request and the recorder's exit.
        QElapsedTimer sinceStop;
        sinceStop.start();
        EXPECT_EQ(stopper.run({"-stop", "-instanceId", id}), 0);
        EXPECT_TRUE(recorder.waitForExit(60000));
        EXPECT_EQ(recorder.exitCode(), 0) << recorder.standardError().toStdString();
        // Milliseconds are turned into seconds; for example, 3200 ms elapsed returns 3.2.
        return sinceStop.elapsed() / 1000.0;
    }
    // This runs `-verify` on a report or audit log. It returns the checker's exit status and
    // everything the checker printed.
    Verification verify(const QString& path, const QStringList& extra = {}) {
        ProgramCopy checker("verify", sockets);
        checker.setHeadless(true);  // a check needs no display
        QByteArray out;
        QByteArray err;
        Verification v;
        v.status = checker.run(QStringList{"-verify", path} + extra, &out, &err);
        // Standard output and error are joined, so a single contains() finds a line whichever
        // stream it went to.
        v.text = QString::fromUtf8(out + err);
        return v;
    }
    // This adds one key to SRConfig.json in the copy's data directory. A missing or unreadable
    // file parses as an empty object, so the first call writes a file holding only that key. File
    // names are appended directly to dataDirectory(), as elsewhere in this file.
    static void setSetting(const ProgramCopy& program, const QString& key, const QString& value) {
        QDir().mkpath(program.dataDirectory());
        QJsonObject settings = QJsonDocument::fromJson(readAll(program.dataDirectory() + "SRConfig.json")).object();
        settings.insert(key, value);
        writeFile(program.dataDirectory() + "SRConfig.json", QJsonDocument(settings).toJson());
    }
};

// One clean recording, then each kind of change to a copy of it.
struct Tamper {
    // This label is passed to SCOPED_TRACE and to the scratch folder's name, so a failure names
    // its case.
    const char* label;
    // This edits the copied folder it is given, never the original recording.
    std::function<void(const QString& folder)> change;
    const char* named;  // what -verify must say
};

// Only the first occurrence is replaced, and the assertion requires that one exists. For example,
// "Tavrisk 1" becomes "Tavrisk 2", so the file keeps its length.
void replaceInFile(const QString& path, const QByteArray& from, const QByteArray& to) {
    QByteArray bytes = readAll(path);
    const int at = bytes.indexOf(from);
    ASSERT_GE(at, 0) << from.toStdString() << " not in " << path.toStdString();
    bytes.replace(at, from.size(), to);
    writeFile(path, bytes);
}

// The lowest bit of the byte at half the size is flipped. For a 1000-byte file that is index 500,
// which changes the value while keeping the length.
void flipByteInMiddle(const QString& path) {
    QByteArray bytes = readAll(path);
    ASSERT_GT(bytes.size(), 10);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    writeFile(path, bytes);
}

// The audit log's lines, edited as a list.
void editAuditLines(const QString& path, const std::function<void(QList<QByteArray>&)>& edit) {
    // A file ending in a line break splits into one extra empty element; for example, "a\nb\n"
    // gives ["a", "b", ""].
    QList<QByteArray> rows = readAll(path).split('\n');
    rows.removeLast();  // after the last line break
    edit(rows);
    // The final line break is put back, so the only difference from the original is the edit
    // itself.
    writeFile(path, rows.join('\n') + '\n');
}

TEST_F(Evidence, CleanRecordingVerifiesAndEveryChangeIsCaughtAndNamed) {
    ProgramCopy recorder("clean", sockets);
    recordAndStop(recorder, "clean");
    const QString base = videos + "/clean.mkv";
    // The signed report is the entry point that -verify is given for the recording.
    const QString report = base + ".log.txt";

    // The audit log: start to stop, each line chained to the one before.
    const QList<QByteArray> rows = lines(base + ".audit.jsonl").trimmed().split('\n');
    // The audit log must hold at least four lines: a start line, at least two lines between, and a
    // stop line.
    ASSERT_GE(rows.size(), 4);
    const QJsonObject start = QJsonDocument::fromJson(rows.first()).object();
    EXPECT_EQ(start.value("event").toString(), "start");
    EXPECT_GT(start.value("captureRect").toObject().value("width").toInt(), 0);
    EXPECT_FALSE(start.value("monitor").toString().isEmpty());
    EXPECT_FALSE(start.value("screenInput").toString().isEmpty());
    // A 64-character fingerprint is the length of a SHA-256 digest written in hex.
    EXPECT_EQ(start.value("keyFingerprint").toString().size(), 64);
    EXPECT_EQ(QJsonDocument::fromJson(rows.last()).object().value("event").toString(), "stop");

    const Verification clean = verify(report);
    EXPECT_EQ(clean.status, 0) << clean.text.toStdString();
    EXPECT_TRUE(clean.text.contains("verified: all")) << clean.text.toStdString();
    EXPECT_TRUE(clean.text.contains("OK    summary clean.mkv.pdf: lists the manifest's digests of 1 files"))
        << clean.text.toStdString();

    // The same signatures check with openssl alone.
    for (const QString& signedFile : {report, base + ".sha256", base + ".audit.jsonl"}) {
        QByteArray out;
        // Each of the three signed files has a .sig beside it, and the public key written next to
        // the video must verify every one of them.
        EXPECT_EQ(runProgram("openssl", {"pkeyutl", "-verify", "-pubin", "-inkey", base + ".pub.pem", "-rawin", "-in",
                                         signedFile, "-sigfile", signedFile + ".sig"}, &out), 0)
            << signedFile.toStdString() << out.toStdString();
    }
    // The private key is its owner's alone, and never in the run log.
    const QFileInfo key(recorder.dataDirectory() + "signing-key.pem");
    EXPECT_TRUE(key.permissions() & QFile::ReadOwner);
    // The owner may read the key, while group and others may neither read nor write it.
    EXPECT_FALSE(key.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    EXPECT_FALSE(recorder.log().contains("PRIVATE KEY"));
    // The first 30 bytes are skipped, which in a PEM key covers the header line. A leak of the
    // key's body would therefore be found even without its header.
    EXPECT_FALSE(recorder.log().contains(readAll(key.filePath()).mid(30, 40)));

    const QString audit = "clean.mkv.audit.jsonl";
    const std::vector<Tamper> cases = {
        {"a byte of the video", [](const QString& f) { flipByteInMiddle(f + "/clean.mkv"); }, "FAIL  file clean.mkv:"},
        {"a byte of the report", [](const QString& f) { replaceInFile(f + "/clean.mkv.log.txt", "Tavrisk 1", "Tavrisk 2"); },
         "FAIL  signature clean.mkv.log.txt"},
        {"a byte of the manifest",
         [](const QString& f) {
             QByteArray m = readAll(f + "/clean.mkv.sha256");
             // The first character toggles to 'b' if it was 'a' and to 'a' otherwise, so it always
             // differs from the original.
             m[0] = m[0] == 'a' ? 'b' : 'a';
             writeFile(f + "/clean.mkv.sha256", m);
         },
         "FAIL  signature clean.mkv.sha256"},
        {"a byte of an audit line",
         [&](const QString& f) { editAuditLines(f + "/" + audit, [](QList<QByteArray>& r) { r[1].replace("fileOpened", "fileOpenes"); }); },
         "line 3 does not carry the SHA-256 of line 2"},
        {"an audit line removed",
         [&](const QString& f) { editAuditLines(f + "/" + audit, [](QList<QByteArray>& r) { r.removeAt(1); }); },
         "line 2 does not carry the SHA-256 of line 1"},
        {"two audit lines swapped",
         [&](const QString& f) { editAuditLines(f + "/" + audit, [](QList<QByteArray>& r) { r.swapItemsAt(1, 2); }); },
         "line 2 does not carry the SHA-256 of line 1"},
        {"the stop line cut off",
         [&](const QString& f) { editAuditLines(f + "/" + audit, [](QList<QByteArray>& r) { r.removeLast(); }); },
         "unterminated"},
        {"a digest the summary lists",
         [](const QString& f) {
             // The manifest's first 64 characters are the digest of the first file it lists. The
             // summary PDF must contain the same text, or replaceInFile fails.
             const QByteArray digest = readAll(f + "/clean.mkv.sha256").left(64);
             QByteArray other = digest;
             other[0] = other[0] == 'a' ? 'b' : 'a';
             replaceInFile(f + "/clean.mkv.pdf", digest, other);
         },
         "FAIL  summary clean.mkv.pdf: lists clean.mkv with SHA-256"},
        {"a signature removed", [](const QString& f) { QFile::remove(f + "/clean.mkv.log.txt.sig"); },
         "FAIL  signature clean.mkv.log.txt: clean.mkv.log.txt.sig is missing"},
    };
    for (const Tamper& c : cases) {
        SCOPED_TRACE(c.label);
        // The label is in the folder's name, so each case gets a folder of its own.
        const QString copy = makeScratchDir(QString("tampered ") + c.label);
        copyFolder(videos, copy);
        c.change(copy);
        const Verification v = verify(copy + "/clean.mkv.log.txt");
        EXPECT_EQ(v.status, 1) << v.text.toStdString();
        EXPECT_TRUE(v.text.contains(c.named)) << v.text.toStdString();
        // Every case must fail overall with status 1, as well as name its own fault.
        EXPECT_TRUE(v.text.contains("NOT verified")) << v.text.toStdString();
    }
}

TEST_F(Evidence, AnotherKeyFailsTheSignatures) {
    ProgramCopy recorder("keyed", sockets);
    recordAndStop(recorder, "keyed");
    const QString base = videos + "/keyed.mkv";
    const QString other = makeScratchDir("other key");
    // This creates an Ed25519 key pair unrelated to the recording, to stand in for the wrong key.
    ASSERT_EQ(runProgram("openssl", {"genpkey", "-algorithm", "ed25519", "-out", other + "/key.pem"}), 0);
    ASSERT_EQ(runProgram("openssl", {"pkey", "-in", other + "/key.pem", "-pubout", "-out", other + "/pub.pem"}), 0);

    struct KeyCase {
        const char* label;
        std::function<void()> arrange;
        QStringList options;
        int status;
        const char* says;
    };
    // The order matters here. The first two cases pass the key explicitly with -key, while the
    // third overwrites the .pub.pem beside the recording, so it must run last.
    const std::vector<KeyCase> cases = {
        {"the recording's own key given", [] {}, {"-key", base + ".pub.pem"}, 0, "verified: all"},
        {"another key given", [] {}, {"-key", other + "/pub.pem"}, 1, "FAIL  signature keyed.mkv.log.txt: the signature does not match"},
        {"the key beside the files swapped",
         [&] { writeFile(base + ".pub.pem", readAll(other + "/pub.pem")); }, {}, 1, "is not the recording's"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the third case changes anything on disk before the check.
        c.arrange();
        const Verification v = verify(base + ".log.txt", c.options);
        EXPECT_EQ(v.status, c.status) << v.text.toStdString();
        EXPECT_TRUE(v.text.contains(c.says)) << v.text.toStdString();
    }
    // openssl agrees: the other key does not verify the report.
    EXPECT_NE(runProgram("openssl", {"pkeyutl", "-verify", "-pubin", "-inkey", other + "/pub.pem", "-rawin", "-in",
                                     base + ".log.txt", "-sigfile", base + ".log.txt.sig"}), 0);
}

TEST_F(Evidence, KilledRecordingVerifiesUpToItsLastEventAndSaysUnterminated) {
    display_->startMovingContent();
    ProgramCopy recorder("killed", sockets);
    // Split at under 1 MB: the first file is closed, hashed and logged while
    // the second records.
    recorder.start(recording("killed") + QStringList{"-showFolder", "false", "-maxSingleFileSize", "1",
                                                       "-videoQuality", "100", "-videoFrameRate", "30"});
    const QString audit = videos + "/killed.mkv.audit.jsonl";
    // A fileClosed line in the audit log means the first part of the split was closed, hashed and
    // logged. This waits up to 60 s for it.
    ASSERT_TRUE(waitUntil([&] { return readAll(audit).contains("\"fileClosed\""); }, 60000))
        << readAll(audit).toStdString();
    // Killing the recorder, rather than stopping it, leaves no stop event and no report. That is
    // why the audit log itself is verified below.
    recorder.kill();
    ASSERT_TRUE(recorder.waitForExit(10000));

    const Verification v = verify(audit);
    EXPECT_EQ(v.status, 1) << v.text.toStdString();
    EXPECT_TRUE(v.text.contains("unterminated: no stop event")) << v.text.toStdString();
    // The file that was closed before the kill must still verify, even though the log as a whole
    // fails.
    EXPECT_TRUE(v.text.contains("OK    file killed.mkv: SHA-256")) << v.text.toStdString();
    EXPECT_FALSE(QFile::exists(videos + "/killed.mkv.log.txt"));
    EXPECT_TRUE(readAll(audit).contains("\"event\":\"split\"")) << readAll(audit).toStdString();
}

// The key an organisation hands out signs instead of the program's own; a
// key file that cannot be used leaves the recording unsigned, and says so.
TEST_F(Evidence, SigningKeySettingNamesTheKeyThatSigns) {
    const QString keys = makeScratchDir("organisation key");
    ASSERT_EQ(runProgram("openssl", {"genpkey", "-algorithm", "ed25519", "-out", keys + "/org.pem"}), 0);
    ASSERT_EQ(runProgram("openssl", {"pkey", "-in", keys + "/org.pem", "-pubout", "-out", keys + "/org.pub.pem"}), 0);
    QByteArray fingerprint;
    // sha256sum prints the hex digest first, so left(64) below takes just the digest of the public
    // key's DER form. Inside the -c script, $0 is the key path given after it.
    ASSERT_EQ(runProgram("bash", {"-c", "openssl pkey -pubin -in \"$0\" -outform DER | sha256sum", keys + "/org.pub.pem"},
                         &fingerprint), 0);
    struct KeyCase {
        const char* id;
        QString keyFile;
        bool signs;
        QString reportLine;
    };
    // The first case points at a usable organisation key. The second points at a file that does
    // not exist, so that recording stays unsigned.
    const std::vector<KeyCase> cases = {
        {"org", keys + "/org.pem", true, QString::fromUtf8("签名公钥指纹(SHA256)：") + fingerprint.left(64)},
        {"nokey", keys + "/missing.pem", false, QString::fromUtf8("签名：未能签名 (")},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.id);
        ProgramCopy recorder(c.id, sockets);
        // The setting is written before the program copy starts, so the recording reads it from
        // its first run.
        setSetting(recorder, "signingKey", c.keyFile);
        recordAndStop(recorder, c.id);
        const QString base = videos + "/" + c.id + ".mkv";
        EXPECT_TRUE(probeMedia(base).ok);
        const QString report = QString::fromUtf8(readAll(base + ".log.txt"));
        EXPECT_TRUE(report.contains(c.reportLine)) << report.toStdString();
        // The program made no key of its own.
        EXPECT_FALSE(QFile::exists(recorder.dataDirectory() + "signing-key.pem"));
        EXPECT_EQ(QFile::exists(base + ".log.txt.sig"), c.signs);
        const Verification v = verify(base + ".log.txt", {"-key", keys + "/org.pub.pem"});
        // The recording without a signature fails verification even against the organisation's
        // public key.
        EXPECT_EQ(v.status, c.signs ? 0 : 1) << v.text.toStdString();
        if (!c.signs)
            EXPECT_TRUE(recorder.log().contains(gbk("签名密钥不可用")));
    }
}

// A name already taken for the audit log (here a link to another file) is
// neither followed nor replaced: the recording goes on, and its report and
// -verify say that it has no audit log.
TEST_F(Evidence, AuditLogNameTakenIsNeitherFollowedNorReplaced) {
    const QString victim = makeScratchDir("victim") + "/victim.txt";
    writeFile(victim, "untouched");
    // This places a link at the exact name the audit log will be given, pointing at a file outside
    // the videos folder.
    ASSERT_TRUE(QFile::link(victim, videos + "/linked.mkv.audit.jsonl"));
    ProgramCopy recorder("linked", sockets);
    recordAndStop(recorder, "linked");
    // Both the linked file's content and the link itself must be left as they were.
    EXPECT_EQ(readAll(victim), QByteArray("untouched"));
    EXPECT_TRUE(QFileInfo(videos + "/linked.mkv.audit.jsonl").isSymLink());
    const QString report = QString::fromUtf8(readAll(videos + "/linked.mkv.log.txt"));
    EXPECT_TRUE(report.contains(QString::fromUtf8("审计日志：未能创建"))) << report.toStdString();
    EXPECT_TRUE(recorder.log().contains(gbk("审计日志无法创建")));
    const Verification v = verify(videos + "/linked.mkv.log.txt");
    EXPECT_EQ(v.status, 1) << v.text.toStdString();
    EXPECT_TRUE(v.text.contains("FAIL  audit log: the manifest lists none")) << v.text.toStdString();
    EXPECT_TRUE(v.text.contains("OK    file linked.mkv: SHA-256")) << v.text.toStdString();
}

// A time-stamping server that answers, one that refuses and one that never
// answers: the recording is the same, only the report's line differs.
TEST_F(Evidence, TimestampFromTheServerVerifiesAndAServerThatFailsHarmsNothing) {
    struct ServerCase {
        const char* mode;
        bool stamped;
        const char* reportLine;
        double maxStopSeconds;  // from the stop request to the exit
    };
    // Every mode has the same 15 s limit on stopping. In the mute case, this means the 5 s wait
    // for the server does not hold up the stop much beyond that.
    const std::vector<ServerCase> cases = {
        {"answer", true, "可信时间戳：answer.mkv.tsr，时间 ", 15},
        {"refuse", false, "可信时间戳：未取得 (", 15},
        // The request gives up after 5 s; nothing else waits for it.
        {"mute", false, "可信时间戳：未取得 (the time-stamping server did not answer within 5 s", 15},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The script starts a server in the given mode and returns its values by name; this test
        // reads TSA_URL and TSA_CA from them.
        ServiceScript tsa("tsa.sh", QString("tsa-") + c.mode);
        const std::map<QString, QString> server = tsa.run("start", {c.mode});
        ProgramCopy recorder(c.mode, sockets);
        setSetting(recorder, "timestampServer", server.at("TSA_URL"));
        const double stopSeconds = recordAndStop(recorder, c.mode);
        EXPECT_LT(stopSeconds, c.maxStopSeconds);

        const QString base = videos + "/" + c.mode + ".mkv";
        const MediaInfo info = probeMedia(base);
        EXPECT_TRUE(info.ok);
        // The 2.5 s wait in recordAndStop is what makes a duration above 1.5 s expected.
        EXPECT_GT(info.durationSec, 1.5);
        const QString report = QString::fromUtf8(readAll(base + ".log.txt"));
        EXPECT_TRUE(report.contains(QString::fromUtf8(c.reportLine))) << report.toStdString();
        EXPECT_EQ(QFile::exists(base + ".tsr"), c.stamped);
        if (!c.stamped) {
            EXPECT_TRUE(recorder.log().contains(gbk("可信时间戳未取得")));
            const Verification v = verify(base + ".log.txt");
            EXPECT_EQ(v.status, 0) << v.text.toStdString();
            // A missing timestamp does not fail the check: it is listed with "--" and the status
            // stays 0.
            EXPECT_TRUE(v.text.contains("--    timestamp: none")) << v.text.toStdString();
            continue;
        }
        const QString ca = server.at("TSA_CA");
        QByteArray out;
        // openssl checks the reply against the manifest and the server's CA, independently of the
        // program.
        EXPECT_EQ(runProgram("openssl", {"ts", "-verify", "-data", base + ".sha256", "-in", base + ".tsr", "-CAfile", ca}, &out), 0);
        EXPECT_TRUE(out.contains("Verification: OK")) << out.toStdString();
        const Verification good = verify(base + ".log.txt", {"-tsaCA", ca});
        EXPECT_EQ(good.status, 0) << good.text.toStdString();
        EXPECT_TRUE(good.text.contains("OK    timestamp answer.mkv.tsr: covers the manifest")) << good.text.toStdString();

        // A reply whose signed time is changed by one digit, or gone
        // although the report names it.
        const QByteArray stamp = good.text.section("time ", 1, 1).left(14).toLatin1();
        ASSERT_EQ(stamp.size(), 14) << good.text.toStdString();
        QByteArray later = stamp;
        // The fourth character changes from '9' to '8', and from any other value up by one, for
        // example '4' to '5'. Either way it always differs from the original.
        later[3] = later[3] == '9' ? '8' : char(later[3] + 1);
        replaceInFile(base + ".tsr", stamp, later);
        EXPECT_NE(runProgram("openssl", {"ts", "-verify", "-data", base + ".sha256", "-in", base + ".tsr", "-CAfile", ca}), 0);
        const Verification tampered = verify(base + ".log.txt", {"-tsaCA", ca});
        EXPECT_EQ(tampered.status, 1) << tampered.text.toStdString();
        EXPECT_TRUE(tampered.text.contains("FAIL  timestamp answer.mkv.tsr")) << tampered.text.toStdString();
        // After removal, the report still names the reply, so -verify must report it as missing
        // rather than simply absent.
        QFile::remove(base + ".tsr");
        const Verification missing = verify(base + ".log.txt", {"-tsaCA", ca});
        EXPECT_TRUE(missing.text.contains("the report names it, but it is missing")) << missing.text.toStdString();
    }
}

}  // namespace
}  // namespace tavrisk::test

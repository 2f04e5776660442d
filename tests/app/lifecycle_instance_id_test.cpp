// Instance ids as a hostile or careless caller spells them: whatever the id,
// the program's sockets and locks stay inside its own private directory, and
// nothing another user plants keeps an id from being used.
#include "ProgramRuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrisk::test {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A listening socket that stands for another program's (an X server's).
class LiveSocket {
public:
    explicit LiveSocket(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::copy(bytes.begin(), bytes.end(), address.sun_path);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 ::listen(fd_, 8) == 0;
        path_ = path;
    }
    ~LiveSocket() { ::close(fd_); }
    bool bound() const { return bound_; }
    // Still ours: a connection to the path reaches this socket.
    bool answers() const {
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path_.toLocal8Bit();
        std::copy(bytes.begin(), bytes.end(), address.sun_path);
        const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(client);
        if (!connected)
            return false;
        const int accepted = ::accept(fd_, nullptr, nullptr);
        if (accepted < 0)
            return false;
        ::close(accepted);
        return true;
    }

private:
    int fd_;
    bool bound_ = false;
    QString path_;
};

TEST_F(ProgramRuns, NoInstanceIdReachesAFileOutsideThePrivateDirectory) {
    const QString outside = makeScratchDir("outside");
    writeFile(sockets + "/victim", "precious\n");
    writeFile(outside + "/victim", "precious\n");
    writeFile(outside + "/victim.lock", "precious\n");
    LiveSocket display(sockets + "/X0");
    ASSERT_TRUE(display.bound());

    const QString longId(300, QLatin1Char('L'));
    const QStringList ids = {
        "victim",
        "X0",
        "../" + QFileInfo(outside).fileName() + "/victim",
        outside + "/victim",
        "a/b",
        "a%2Fb",
        "..",
        longId,
    };
    std::vector<std::unique_ptr<ProgramCopy>> recorders;
    for (int i = 0; i < ids.size(); ++i) {
        recorders.push_back(std::make_unique<ProgramCopy>("hostile-" + QString::number(i), sockets));
        recorders.back()->start({"-filePath", videos + "/r" + QString::number(i) + ".mkv", "-instanceId", ids[i]});
    }
    for (int i = 0; i < ids.size(); ++i)
        ASSERT_TRUE(recorders[i]->waitForLog(commandLineLine(ids[i]))) << ids[i].toStdString();

    EXPECT_EQ(readAll(sockets + "/victim"), "precious\n");
    EXPECT_EQ(readAll(outside + "/victim"), "precious\n");
    EXPECT_EQ(readAll(outside + "/victim.lock"), "precious\n");
    EXPECT_TRUE(display.answers());
    // Nothing of ours outside the private directory (the sound and bus
    // client libraries keep folders of their own in a runtime directory).
    QStringList ours = QDir(sockets).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    ours.removeAll("pulse");
    ours.removeAll("dbus-1");
    ours.sort();
    EXPECT_EQ(ours, (QStringList{"X0", "tavrisk", "victim"}));
    EXPECT_EQ(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              (QStringList{"victim", "victim.lock"}));

    // Each id reaches its own instance and no other.
    ProgramCopy stopper("stopper-hostile", sockets);
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i].toStdString());
        QByteArray err;
        EXPECT_EQ(stopper.run({"-stop", "-instanceId", ids[i]}, nullptr, &err), 0);
        EXPECT_FALSE(err.contains("no instance answered")) << err.toStdString();
        ASSERT_TRUE(recorders[i]->waitForExit(20000));
        EXPECT_EQ(recorders[i]->exitCode(), 0);
        for (int j = i + 1; j < ids.size(); ++j)
            EXPECT_TRUE(recorders[j]->isRunning()) << ids[j].toStdString();
    }
    EXPECT_EQ(readAll(sockets + "/victim"), "precious\n");
    EXPECT_TRUE(display.answers());
    EXPECT_EQ(readAll(outside + "/victim"), "precious\n");
    EXPECT_EQ(readAll(outside + "/victim.lock"), "precious\n");
}

// A run without an id (or with an empty one) cannot be stopped with -stop,
// and says so at once; a signal still ends it well.
TEST_F(ProgramRuns, RunWithoutAnIdSaysItCannotBeStopped) {
    const QList<QStringList> spellings = {{}, {"-instanceId", ""}};
    for (int i = 0; i < spellings.size(); ++i) {
        SCOPED_TRACE(i);
        ProgramCopy recorder("no-id-" + QString::number(i), sockets);
        const QString file = videos + "/noid" + QString::number(i) + ".mkv";
        recorder.start(QStringList{"-filePath", file} + spellings[i]);
        EXPECT_TRUE(waitUntil([&] { return recorder.standardError().contains("cannot be stopped with -stop"); },
                              10000))
            << recorder.standardError().toStdString();
        ASSERT_TRUE(recorder.waitForLog(gbk("-----开始录制-----")));
        recorder.signal(SIGTERM);
        ASSERT_TRUE(recorder.waitForExit(20000));
        EXPECT_EQ(recorder.exitCode(), 0);
        EXPECT_TRUE(probeMedia(file).ok);
    }
}

// A second account on this machine; made when the test runs as root.
uid_t otherUser() {
    const char* const name = "tavrisk-other";
    if (!::getpwnam(name) && ::geteuid() == 0)
        runProgram("useradd", {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name});
    const passwd* entry = ::getpwnam(name);
    return entry ? entry->pw_uid : uid_t(-1);
}

int asOtherUser(const QString& script) {
    return runProgram("runuser", {"-u", "tavrisk-other", "--", "sh", "-c", script});
}

TEST_F(ProgramRuns, FolderAndLocksPlantedByAnotherUserAreLeftAlone) {
    if (::geteuid() != 0 || otherUser() == uid_t(-1))
        GTEST_SKIP() << "needs root to act as a second user";
    // A shared temp folder as /tmp is: anybody may make entries in it.
    QByteArray pattern = QByteArray("/tmp/tavrisk-shared-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const QString shared = QString::fromLocal8Bit(pattern);
    ASSERT_EQ(::chmod(pattern.constData(), 01777), 0);
    // What the program would use when $XDG_RUNTIME_DIR is unset, planted first.
    const QString planted = shared + "/tavrisk-" + QString::number(::geteuid());
    ASSERT_EQ(asOtherUser(QString("mkdir -m 777 %1 && echo theirs >%1/victim && echo theirs >%1/victim.lock"
                                  " && echo theirs >%2/victim.lock && echo theirs >%2/victim")
                              .arg(planted, shared)),
              0);

    ProgramCopy recorder("recorder-planted", shared);
    ProgramCopy stopper("stopper-planted", shared);
    recorder.setWithoutRuntimeDir(true);
    stopper.setWithoutRuntimeDir(true);
    recorder.start({"-filePath", videos + "/planted.mkv", "-instanceId", "victim"});
    ASSERT_TRUE(recorder.waitForLog(commandLineLine("victim")));

    // Ours is the next folder of the walk, private to us.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(planted + ".1").constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QByteArray err;
    EXPECT_EQ(stopper.run({"-stop", "-instanceId", "victim"}, nullptr, &err), 0);
    EXPECT_FALSE(err.contains("no instance answered")) << err.toStdString();
    ASSERT_TRUE(recorder.waitForExit(20000));
    EXPECT_EQ(recorder.exitCode(), 0);
    for (const QString& path : {planted + "/victim", planted + "/victim.lock", shared + "/victim",
                                shared + "/victim.lock"})
        EXPECT_EQ(readAll(path), "theirs\n") << path.toStdString();
    runProgram("rm", {"-rf", shared});
}

}  // namespace
}  // namespace tavrisk::test

// After a recording the last file is shown in the file manager: over D-Bus
// when a file manager takes requests there, otherwise its folder is opened
// with xdg-open, and nothing at all when turned off.
#include "platform/FileManager.h"

#include "TestServices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>

using namespace tavrisk;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentOverride {
public:
    // Remembers the variable's value before its first change so the destructor can restore it;
    // later calls for the same name keep that first value.
    void set(const char* name, const QByteArray& value) {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        remember(name);
        qunsetenv(name);
    }
    // Puts each remembered variable back: one that was set before gets its old value again and one
    // that was unset is removed, so a variable set to an empty value is told apart from an absent
    // one.
    ~EnvironmentOverride() {
        for (const auto& [name, value] : saved_) {
            if (value.second)
                qputenv(name.constData(), value.first);
            else
                qunsetenv(name.constData());
        }
    }

private:
    void remember(const char* name) {
        if (!saved_.count(name)) saved_[name] = {qgetenv(name), qEnvironmentVariableIsSet(name)};
    }
    // Keyed by variable name; the pair holds the old value and whether the variable was set at
    // all.
    std::map<QByteArray, std::pair<QByteArray, bool>> saved_;
};

// A stand-in xdg-open that writes each argument it gets on a line of its own.
QString installFakeXdgOpen(const QString& binDir, const QString& logPath) {
    const QString script = binDir + "/xdg-open";
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    // Writes to a temporary file and renames it into place, so a reader polling for the log never
    // sees a half-written one; each argument goes on a line of its own.
    file.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + logPath + ".tmp'\n"
                "mv '" + logPath + ".tmp' '" + logPath + "'\n").toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// Polls every 50 ms until the file opens and returns its content, or an empty array once the time
// runs out; a missing file and an empty one look the same to the caller.
QByteArray waitForFile(const QString& path, int seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) return file.readAll();
        QThread::msleep(50);
    }
    return {};
}

class FileManagerHandOff : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::makeScratchDir("file-manager");
        QDir(dir_).mkpath("bin");
        // Blanks and quotes would break any shell string built from the path.
        QDir(dir_).mkpath("my 'videos' $HOME");
        video_ = dir_ + "/my 'videos' $HOME/rec.mkv";
        log_ = dir_ + "/xdg-open.log";
        installFakeXdgOpen(dir_ + "/bin", log_);
        // Putting the script's folder first on PATH makes any lookup of xdg-open find this script
        // before the system one.
        env_.set("PATH", (dir_ + "/bin:").toLocal8Bit() + qgetenv("PATH"));
        // The hand-off should only stay quiet when a test sets this variable itself.
        env_.unset("TAVRISK_NO_FILE_MANAGER");
    }
    void TearDown() override { QDir(dir_).removeRecursively(); }

    EnvironmentOverride env_;
    QString dir_;
    QString video_;
    QString log_;
};

}  // namespace

TEST_F(FileManagerHandOff, WithoutASessionBusTheFolderIsOpened) {
    // With no session bus address the D-Bus route has nowhere to go, so the folder has to be
    // opened instead.
    env_.unset("DBUS_SESSION_BUS_ADDRESS");
    showInFileManager(video_);
    // The folder, not the file, is what gets passed, with its blanks, quotes and dollar sign kept
    // as they are.
    EXPECT_EQ(waitForFile(log_, 10), (dir_ + "/my 'videos' $HOME\n").toUtf8());
}

TEST_F(FileManagerHandOff, TurnedOffForTests) {
    env_.unset("DBUS_SESSION_BUS_ADDRESS");
    env_.set("TAVRISK_NO_FILE_MANAGER", "1");
    showInFileManager(video_);
    // A short wait is enough here, since the log must never appear at all.
    EXPECT_TRUE(waitForFile(log_, 2).isEmpty());
}

// The file manager's D-Bus interface, as a test stand-in.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown = uris; }
};

TEST_F(FileManagerHandOff, AFileManagerOnTheSessionBusGetsTheFile) {
    int argc = 1;
    char name[] = "hash_report_test";
    char* argv[] = {name, nullptr};
    // The D-Bus connection and the event loop that delivers the incoming call both need an
    // application object.
    QCoreApplication app(argc, argv);

    QProcess bus;
    // A private bus on a socket in the scratch folder; --print-address=1 writes its address to
    // standard output, which is read back below.
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                              "--address=unix:path=" + dir_ + "/bus"});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Set before sessionBus() is first called, so both the test and the code under test connect to
    // this private bus.
    env_.set("DBUS_SESSION_BUS_ADDRESS", address);
    {
        QDBusConnection connection = QDBusConnection::sessionBus();
        ASSERT_TRUE(connection.isConnected());
        FakeFileManager manager;
        ASSERT_TRUE(connection.registerService("org.freedesktop.FileManager1"));
        ASSERT_TRUE(connection.registerObject("/org/freedesktop/FileManager1", &manager,
                                              QDBusConnection::ExportAllSlots));

        showInFileManager(video_);
        QElapsedTimer timer;
        timer.start();
        // The call arrives asynchronously, so events are processed until the slot records the URIs
        // or ten seconds pass.
        while (manager.shown.isEmpty() && timer.elapsed() < 10000) {
            app.processEvents();
            QThread::msleep(10);
        }
        EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(video_).toString()});
        // Checks that the D-Bus route does not also fall back to xdg-open.
        EXPECT_TRUE(waitForFile(log_, 1).isEmpty()) << "no folder opened as well";
        connection.unregisterObject("/org/freedesktop/FileManager1");
    }
    // Disconnects before the daemon is stopped, so the connection does not outlive the bus.
    QDBusConnection::disconnectFromBus(QDBusConnection::sessionBus().name());
    bus.terminate();
    bus.waitForFinished(5000);
}

#include "hash_report_file_manager_test.moc"

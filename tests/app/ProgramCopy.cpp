#include "ProgramCopy.h"

#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrisk::test {

ProgramCopy::ProgramCopy(const QString& label, const QString& socketDir)
    : directory_(makeScratchDir(label)), socketDir_(socketDir) {
    // A hard link (or a copy), not a symbolic link: the program finds its
    // directory through the real path.  The link spares a copy per run, which
    // for a sanitizer build's program fills the disk over the whole suite.
    const QString target = directory_ + "/tavrisk";
    if (::link(TAVRISK_BINARY, QFile::encodeName(target).constData()) != 0 && !QFile::copy(TAVRISK_BINARY, target))
        throw std::runtime_error("cannot copy the program to " + target.toStdString());
    QFile::setPermissions(target, QFile::permissions(TAVRISK_BINARY));
}

ProgramCopy::~ProgramCopy() { kill(); }

QProcessEnvironment ProgramCopy::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", socketDir_);
    // Never the caller's desktop session bus (the program asks it to keep the
    // screen awake).
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    if (withoutRuntimeDir_) {
        env.remove("XDG_RUNTIME_DIR");
    } else {
        // A runtime directory is private to its user, or it is not used.
        QFile::setPermissions(socketDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", socketDir_);
    }
    // Only a Wayland session of the test's own makes the program use one.
    env.remove("WAYLAND_DISPLAY");
    env.remove("XDG_SESSION_TYPE");
    if (!wayland_.empty()) {
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        for (const auto& [name, value] : wayland_)
            env.insert(name, value);
    } else if (headless_) {
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
    } else if (!desktop_.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", desktop_);
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    env.insert(variables_);
    return env;
}

void ProgramCopy::start(const QStringList& arguments) {
    kill();
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environment());
    if (!workingDirectory_.isEmpty())
        process_->setWorkingDirectory(workingDirectory_);
    // Kept in files: a test reads what the run told its caller.
    QFile::remove(directory_ + "/stdout.bin");
    QFile::remove(directory_ + "/stderr.txt");
    // A pipe whose only reader goes as soon as the program runs: a FIFO that
    // this process holds open for reading until then.
    int unreadEnd = -1;
    const QString fifo = directory_ + "/unread.fifo";
    if (outputUnread_) {
        QFile::remove(fifo);
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0 ||
            (unreadEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
            throw std::runtime_error("cannot make the pipe nobody reads");
    }
    process_->setStandardOutputFile(outputUnread_ ? fifo : directory_ + "/stdout.bin");
    process_->setStandardErrorFile(outputUnread_ ? fifo : directory_ + "/stderr.txt");
    QStringList limits;
    if (fileSizeLimit_ > 0)
        limits << QStringLiteral("--fsize=%1").arg(fileSizeLimit_);
    if (memoryLimit_ > 0)
        limits << QStringLiteral("--as=%1").arg(memoryLimit_);
    if (!limits.isEmpty())  // prlimit sets the limits and becomes the program
        process_->start("prlimit", limits + QStringList{"--", directory_ + "/tavrisk"} + arguments);
    else
        process_->start(directory_ + "/tavrisk", arguments);
    const bool started = process_->waitForStarted(10000);
    if (unreadEnd >= 0)
        ::close(unreadEnd);
    if (!started)
        throw std::runtime_error("the program did not start");
}

QByteArray ProgramCopy::standardOutput() const {
    QFile f(directory_ + "/stdout.bin");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray ProgramCopy::standardError() const {
    QFile f(directory_ + "/stderr.txt");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int ProgramCopy::run(const QStringList& arguments, QByteArray* out, QByteArray* err) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(directory_ + "/tavrisk", arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool ProgramCopy::waitForExit(int timeoutMs) {
    return !process_ || process_->state() == QProcess::NotRunning || process_->waitForFinished(timeoutMs);
}

bool ProgramCopy::isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

qint64 ProgramCopy::processId() const { return isRunning() ? process_->processId() : 0; }

int ProgramCopy::exitCode() const {
    if (!process_ || process_->exitStatus() != QProcess::NormalExit)
        return -1;
    return process_->exitCode();
}

void ProgramCopy::signal(int signalNumber) {
    if (isRunning())
        ::kill(pid_t(process_->processId()), signalNumber);
}

bool ProgramCopy::crashed() const {
    return process_ && process_->state() == QProcess::NotRunning && process_->exitStatus() == QProcess::CrashExit;
}

void ProgramCopy::kill() {
    if (isRunning()) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QByteArray ProgramCopy::log() const {
    QByteArray all;
    const QDir data(dataDirectory());
    for (const QString& name : data.entryList({"SRLog_*.txt"}, QDir::Files, QDir::Name)) {
        QFile file(data.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

bool ProgramCopy::waitForLog(const QByteArray& bytes, int timeoutMs) const {
    return waitUntil([&] { return log().contains(bytes); }, timeoutMs);
}

QString instanceSocket(const QString& runtimeDir, const QString& id) {
    return runtimeDir + "/tavrisk/" + id;
}

}  // namespace tavrisk::test

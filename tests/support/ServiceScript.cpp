/*
 * Drives the bash service scripts that start and stop test services, and runs other helper
 * programs with time limits. A ServiceScript resolves its script under the source tree's
 * tests/services directory and owns a fresh scratch state directory, which it passes to every
 * command; run() turns the script's KEY=VALUE output into a map and throws on any failure. The
 * destructor sends stop, swallowing its errors, then removes the state directory unless
 * TAVRISK_KEEP_SCRATCH holds a nonzero number.
 */
#include "TestServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>
#include <unistd.h>

namespace tavrisk::test {
namespace {

QString servicesDir() {
    QByteArray source = qgetenv("TAVRISK_SOURCE_DIR");
    // With no TAVRISK_SOURCE_DIR in the environment, the path compiled into the build is used.
    if (source.isEmpty()) source = TAVRISK_SUPPORT_SOURCE_DIR;
    return QString::fromLocal8Bit(source) + "/tests/services/";
}

bool keepScratch() { return qEnvironmentVariableIntValue("TAVRISK_KEEP_SCRATCH") != 0; }

}  // namespace

int runProgram(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err,
               int timeoutMs) {
    QProcess process;
    process.start(program, args);
    // A program that cannot start, that overruns, or that ends by a crash all give -1, so callers
    // cannot tell these apart.
    if (!process.waitForStarted(10000)) return -1;
    // Closing stdin gives a program that reads input end of file at once instead of leaving it
    // waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits briefly after the kill so the process is reaped before the QProcess goes away.
        process.waitForFinished(5000);
        return -1;
    }
    if (out) *out = process.readAllStandardOutput();
    if (err) *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

ServiceScript::ServiceScript(const QString& script, const QString& label)
    : script_(servicesDir() + script), stateDir_(makeScratchDir(label)) {}

ServiceScript::~ServiceScript() {
    try {
        run("stop");
    } catch (const std::exception&) {
        // Nothing more can be done from a destructor; the owner watcher of the
        // script still ends the service when this process goes.
    }
    if (!keepScratch()) QDir(stateDir_).removeRecursively();
}

std::map<QString, QString> ServiceScript::run(const QString& command, const QStringList& args) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells the script which process owns the service, so the script can stop the service by
    // itself once this pid no longer exists.
    env.insert("TAVRISK_SERVICE_OWNER", QString::number(::getpid()));
    process.setProcessEnvironment(env);
    process.start("bash", QStringList{script_, command, stateDir_} + args);
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(90000);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!finished) process.kill();
        throw std::runtime_error(QString("%1 %2 failed: %3")
                                     .arg(script_, command, errors.isEmpty() ? "no output" : errors)
                                     .toStdString());
    }
    std::map<QString, QString> values;
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n');
    for (const QString& line : lines) {
        const int eq = line.indexOf('=');
        // eq > 0 skips lines with no '=' and lines that begin with one; a repeated key keeps its
        // last value, and a value may itself contain '=': "PULSE_SINK=a=b" gives key PULSE_SINK
        // with value "a=b".
        if (eq > 0) values[line.left(eq)] = line.mid(eq + 1);
    }
    return values;
}

}  // namespace tavrisk::test

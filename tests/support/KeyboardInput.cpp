/*
 * Drives the display's keyboard through xdotool, and through a separate grabber program that holds
 * a passive key grab for as long as its standard input stays open.
 */
#include "KeyboardInput.h"

#include "TestServices.h"

#include <QStringList>
#include <stdexcept>

namespace tavrisk::test {

bool pressKeys(const QString& display, const QString& combinations)
{
    // Running through env sets DISPLAY for xdotool alone; the 40 ms delay spaces out the
    // combinations.
    QStringList args = {"DISPLAY=" + display, "xdotool", "key", "--delay", "40"};
    args += combinations.split(' ', Qt::SkipEmptyParts);
    return runProgram("env", args) == 0;
}

ForeignKeyGrab::ForeignKeyGrab(const QString& display, const QString& keysym, unsigned modifiers)
    : process_(std::make_unique<QProcess>())
{
    process_->start(TAVRISK_KEY_GRABBER, {display, keysym, QString::number(modifiers)});
    if (!process_->waitForStarted(10000))
        throw std::runtime_error("x11_key_grabber did not start");
    // One line: "held" or "refused".
    while (!process_->canReadLine() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(10000);
    const QByteArray answer = process_->readLine().trimmed();
    if (answer != "held" && answer != "refused")
        throw std::runtime_error("x11_key_grabber: " + process_->readAllStandardError().toStdString());
    held_ = answer == "held";
}

ForeignKeyGrab::~ForeignKeyGrab()
{
    process_->closeWriteChannel();  // the grabber lets go at the end of its input
    // A grabber that has not exited within ten seconds is killed and then waited for again.
    if (!process_->waitForFinished(10000))
        process_->kill();
    process_->waitForFinished(10000);
}

}  // namespace tavrisk::test

/*
 * Turns the session's messages into single lines, written to the run log and passed to tellCaller,
 * and answers screen-size questions from a screen table refreshed before each answer. Every other
 * view call is an empty override in the header.
 */
#include "commandline/CommandLineView.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"
#include "session/CaptureRequest.h"


namespace tavrisk {

CommandLineView::CommandLineView(std::function<void()> quit) : quit(std::move(quit)) {}

// Nothing may wait for a click: the caller reads the line, the log keeps it.
void CommandLineView::showInformation(const QString& title, const QString& text) {
    const QString line = informationLine(title, text);
    logLine(kWarning, line);
    tellCaller(QStringLiteral("tavrisk: ") + line);
}

// Builds the same line as showInformation, but logs it at info level with a prefix rather than as
// a warning.
void CommandLineView::showTrayMessage(const QString& title, const QString& text) {
    const QString line = informationLine(title, text);
    logLine(kInfo, "提示: ", line);
    tellCaller(QStringLiteral("tavrisk: ") + line);
}

bool CommandLineView::screenRectangle(unsigned index, bool withTaskbar, QRect& rect) {
    refreshScreens(screens);
    return screenRectAt(screens, index, withTaskbar, rect);
}

QRect CommandLineView::allScreensRectangle(bool withTaskbar) {
    refreshScreens(screens);
    return recordAllScreensRect(screens, withTaskbar);
}

void CommandLineView::quitApplication() {
    if (quit)
        quit();
}

}  // namespace tavrisk

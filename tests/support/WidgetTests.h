// What a test of real widgets needs: a private X display that the toolkit
// draws on (not the offscreen platform), answers to the message boxes the
// code under test raises, and pictures of windows as the X server shows them.
#pragma once

#include "TestServices.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <ostream>

class QApplication;
class QWidget;

// Failed comparisons of texts show the texts, not their UTF-16 bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tavrisk::test {

// Starts Xvfb, points the toolkit's xcb platform at it and creates the one
// QApplication of the process.  Lives for the whole test program.
class WidgetDisplay {
public:
    explicit WidgetDisplay(const char* programName, int width = 1280, int height = 800);
    ~WidgetDisplay();
    WidgetDisplay(const WidgetDisplay&) = delete;
    WidgetDisplay& operator=(const WidgetDisplay&) = delete;
    const XDisplay& display() const { return display_; }

private:
    XDisplay display_;
    QApplication* application_ = nullptr;
};

// Presses OK on every information box that becomes the active modal window
// while it lives, noting "title|text" of each in the order they came.
//
// A box nobody answers would hold its test until the test's time runs out.
// Every test program with widgets therefore watches the message boxes it
// shows: one still open after kUnansweredBoxMs is a failure of the running
// test, reported with the box's title and text, and the box is closed (as
// declined) so that the test goes on.  Tests answer their boxes well within
// that time, with this class or with their own clicks.
constexpr int kUnansweredBoxMs = 10000;

class MessageBoxAnswerer : public QObject {
public:
    // A question (a box without OK) is answered with its default button, the
    // yes, when `acceptQuestions`; otherwise with its other button.
    explicit MessageBoxAnswerer(bool acceptQuestions = false);
    QStringList seen;

private:
    void answer();
    bool acceptQuestions_;
    QTimer timer_;
};

// Sets Xft.dpi in the display's resource database, which the toolkit reads
// when it starts: a desktop of that font resolution.
void setFontResolution(const XDisplay& display, int dpi);

// The window's pixels as the X server holds them, written as PNG.
bool saveWindowPicture(QWidget* window, const QString& path);

}  // namespace tavrisk::test

// The frame around a region being recorded: a thin border that blinks between
// blue and black once a second so the user sees what is recorded.  One frame
// is made at start-up and reused by every region recording.
#pragma once

#include "tools/ScreenTableMapping.h"

#include <QLabel>
#include <QRect>
#include <QSize>

class QTimer;

namespace tavrisk {

extern const char* const kSelectedRecBlueStyle;
extern const char* const kSelectedRecBlackStyle;

class SelectedRec : public QLabel {
    Q_OBJECT
public:
    // Covers the whole desktop (its size in device pixels, from the screen
    // table) from the desktop's origin; hidden until showAround.
    explicit SelectedRec(const QSize& desktopSize);

    // Frames the region (device pixels of the desktop), shows the frame and
    // (re)starts the blinking.
    void showAround(const QRect& region);
    // Still and blue, e.g. while the recording is paused.
    void stopBlinking();
    void resumeBlinking();

    bool isBlinking() const;
    QLabel* border() const { return border_; }
    const WindowPixels& pixels() const { return pixels_; }

public slots:
    // One blink: black after blue, blue after black.  The colour carries on
    // from one recording to the next.
    void onBlinkTick();

private:
    WindowPixels pixels_;
    QLabel* border_;
    QTimer* blinkTimer_;
};

}  // namespace tavrisk

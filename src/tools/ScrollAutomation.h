// Automatic scrolling of one window: every 900 ms a push downwards, every
// 1000 ms a look at the scrolled area.  While the picture keeps changing the
// pushes go on; while it does not, the pushes escalate (ScrollEscalation)
// until even the wheel moves nothing and the bottom is declared.  Lives on the
// GUI thread; its owner decides what the end of a run means (bottomReached).
//
// Life: start -> step/check ticks -> stop (by the owner: Esc, bottom, or the
// recording's end).  The picture of the last check and the count of checks
// that saw no change outlast a run, so a second run carries them on.
#pragma once

#include "platform/ScrollInput.h"
#include "tools/ScrollEscalation.h"

#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QTimer>

#include <memory>

namespace tavrisk {

class UserTips;

class ScrollAutomation : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 900;
    static constexpr int kCheckMs = 1000;

    // `input` may be null (no display to reach): the checks still run and
    // end the run at the bottom, as with a window that ignores everything.
    explicit ScrollAutomation(std::unique_ptr<ScrollInput> input, QObject* parent = nullptr);
    ~ScrollAutomation() override;

    // Puts the cursor on the centre of `rect` (desktop coordinates,
    // inclusive), starts both timers and shows the tip window.
    void start(const QRect& rect, NativeWindow target);
    // Stops both timers, removes the tip window and goes back to the gentlest
    // phase.  Does nothing when not running.
    void stop();
    bool isRunning() const { return stepTimer_.isActive() || checkTimer_.isActive(); }

    ScrollPhase phase() const { return phase_; }
    QRect rectangle() const { return rect_; }
    NativeWindow target() const { return target_; }
    const UserTips* tipWindow() const { return tips_.get(); }
    // Checks in a row that saw no change (process-wide, carried between runs).
    static int unchangedCounter();

signals:
    // The picture stopped changing under every way of scrolling.
    void bottomReached();
    // After every check, with what it saw.
    void checked(bool changed);

private:
    void step();
    void check();
    void push(ScrollPush what);
    QPixmap grabInterior() const;

    std::unique_ptr<ScrollInput> input_;
    QRect rect_;
    NativeWindow target_ = 0;
    ScrollPhase phase_ = ScrollPhase::Messages;
    QPixmap previous_;
    QTimer stepTimer_;
    QTimer checkTimer_;
    std::unique_ptr<UserTips> tips_;
};

}  // namespace tavrisk

/*
 * Drives a scroll run with two timers. step pushes the target downwards in the current phase.
 * check grabs the area's interior, compares it with the previous grab, and on no change asks
 * decideUnchangedCheck what to push, which phase comes next and whether the bottom is reached. The
 * count of unchanged checks is a process-wide variable shared by every instance. Neither start nor
 * stop resets it or the last picture.
 */
#include "tools/ScrollAutomation.h"

#include "platform/DesktopPicture.h"
#include "tools/UserTips.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavrisk {
namespace {

// A change resets it to 0, and decideUnchangedCheck moves it on. stop() leaves it as it is, so the
// next run carries it on.
int unchangedChecks = 0;  // GUI thread only

}  // namespace

ScrollAutomation::ScrollAutomation(std::unique_ptr<ScrollInput> input, QObject* parent)
    : QObject(parent), input_(std::move(input)) {
    stepTimer_.setInterval(kStepMs);
    checkTimer_.setInterval(kCheckMs);
    connect(&stepTimer_, &QTimer::timeout, this, &ScrollAutomation::step);
    connect(&checkTimer_, &QTimer::timeout, this, &ScrollAutomation::check);
}

ScrollAutomation::~ScrollAutomation() = default;

int ScrollAutomation::unchangedCounter() { return unchangedChecks; }

void ScrollAutomation::start(const QRect& rect, NativeWindow target) {
    rect_ = rect;
    target_ = target;
    // The cursor is placed before the timers start, so the first wheel notch lands on the area.
    if (input_)
        input_->moveCursor(scrollCentre(rect_));
    stepTimer_.start();
    checkTimer_.start();
    tips_ = std::make_unique<UserTips>(rect_.left(), rect_.top(), rect_.right(), rect_.bottom());
}

void ScrollAutomation::stop() {
    stepTimer_.stop();
    checkTimer_.stop();
    tips_.reset();
    phase_ = ScrollPhase::Messages;
}

void ScrollAutomation::step() {
    if (input_)
        input_->bringToFront(target_);
    push(stepPush(phase_));
}

void ScrollAutomation::check() {
    const QPixmap picture = grabInterior();
    // In a first run, previous_ is still a null pixmap, so any non-empty grab counts as a change.
    // Two empty grabs from a too-small area compare equal and escalate to the bottom.
    const bool changed = picture.toImage() != previous_.toImage();
    if (changed) {
        // Only the counter is reset; the phase stays, so scrolling goes on in the way that last
        // worked.
        unchangedChecks = 0;
    } else {
        const UnchangedCheck d = decideUnchangedCheck(phase_, unchangedChecks);
        if (d.centreCursor && input_)
            input_->moveCursor(scrollCentre(rect_));
        push(d.push);
        phase_ = d.phase;
        unchangedChecks = d.counter;
        if (d.bottomFound)
            emit bottomReached();
    }
    previous_ = picture;
    emit checked(changed);
}

void ScrollAutomation::push(ScrollPush what) {
    if (!input_)
        return;
    switch (what) {
    case ScrollPush::None:
        break;
    case ScrollPush::LineDownMessage:
        input_->sendKey(target_, ScrollKey::Down);
        break;
    case ScrollPush::PageDownMessage:
        input_->sendKey(target_, ScrollKey::PageDown);
        break;
    case ScrollPush::LineDownKey:
        input_->typeKey(ScrollKey::Down);
        break;
    case ScrollPush::PageDownKey:
        input_->typeKey(ScrollKey::PageDown);
        break;
    case ScrollPush::WheelNotchDown:
        input_->wheelDown();
        break;
    }
}

QPixmap ScrollAutomation::grabInterior() const {
    const QRect inner = scrollInterior(rect_);
    if (inner.width() <= 0 || inner.height() <= 0)
        return QPixmap();
    return QPixmap::fromImage(grabDesktop(inner));  // the area is in device pixels
}

}  // namespace tavrisk

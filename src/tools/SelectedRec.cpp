#include "tools/SelectedRec.h"

#include <QRegion>
#include <QTimer>

namespace tavrisk {

const char* const kSelectedRecBlueStyle =
    "background:transparent;                                      border: 1px solid #00AEFF;"
    "                                      border-style: solid;"
    "                                      border-radius:1px;";
const char* const kSelectedRecBlackStyle =
    "background:transparent;                                      border: 1px solid #000000;"
    "                                      border-style: solid;"
    "                                      border-radius:1px;";

namespace {
// Shared by every frame of the run: true means the next tick turns black.
bool nextTickTurnsBlack = true;
constexpr int kBlinkIntervalMs = 1000;
}  // namespace

SelectedRec::SelectedRec(const QSize& desktopSize)
    : QLabel(nullptr), border_(new QLabel(this)), blinkTimer_(new QTimer(this)) {
    // Input passes through to the desktop underneath: the frame spans the
    // whole desktop and must never take a click meant for what is recorded.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SubWindow |
                   Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    pixels_ = placeOverDesktop(this, QRect(QPoint(0, 0), desktopSize));
    border_->setStyleSheet(QString::fromLatin1(kSelectedRecBlueStyle));
    border_->hide();
    blinkTimer_->setInterval(kBlinkIntervalMs);
    connect(blinkTimer_, &QTimer::timeout, this, &SelectedRec::onBlinkTick);
    hide();
}

// The border's pixels lie on the region's outermost device pixels (and,
// when the toolkit scales, on the device pixels just outside it), never on
// the picture recorded two pixels inside.
void SelectedRec::showAround(const QRect& region) {
    const QRect local = pixels_.toLocal(region);
    border_->setFixedSize(local.size());
    border_->move(local.topLeft());
    // Only the one-pixel ring belongs to the window: without a compositor a
    // translucent window would otherwise cover the recorded desktop.
    setMask(QRegion(local).subtracted(QRegion(local.adjusted(1, 1, -1, -1))));
    show();
    border_->show();
    blinkTimer_->start();
}

void SelectedRec::stopBlinking() {
    blinkTimer_->stop();
    border_->setStyleSheet(QString::fromLatin1(kSelectedRecBlueStyle));
}

void SelectedRec::resumeBlinking() {
    blinkTimer_->start();
}

bool SelectedRec::isBlinking() const {
    return blinkTimer_->isActive();
}

void SelectedRec::onBlinkTick() {
    border_->setStyleSheet(QString::fromLatin1(nextTickTurnsBlack ? kSelectedRecBlackStyle
                                                                  : kSelectedRecBlueStyle));
    nextTickTurnsBlack = !nextTickTurnsBlack;
}

}  // namespace tavrisk

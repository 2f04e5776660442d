/*
 * Runs the region overlay. The constructor grabs the whole desktop once, and every paint draws
 * that frozen picture under a veil, with the selection's own piece drawn clear on top. Mouse
 * events drive a state machine: while idle, hovering detects the window under the cursor; a press
 * starts drawing, resizing or moving; a release settles into Drawn, Moved or Resized and shows the
 * toolbar. anchor_ and end_ hold the settled rectangle, dragOrigin_ and dragPoint_ hold a drag in
 * progress, and selectionForState derives the live selection from them. Position, size and cursor
 * signals feed the magnifier and the size label, and closeOverlay is the single way out.
 */
#include "tools/AreaWindow.h"

#include "tools/OEAmplifier.h"
#include "tools/OERect.h"
#include "tools/ToolkitEvents.h"
#include "platform/DesktopPicture.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <optional>

namespace tavrisk {
namespace {

const QColor kSelectionBlue(0, 174, 255, 255);
const QColor kVeil(0, 0, 0, 120);

// Every handle not named here, top and bottom included, gets the vertical cursor.
Qt::CursorShape handleCursor(int handle) {
    switch (handle) {
    case kHandleTopLeft:
    case kHandleBottomRight: return Qt::SizeFDiagCursor;
    case kHandleTopRight:
    case kHandleBottomLeft: return Qt::SizeBDiagCursor;
    case kHandleLeft:
    case kHandleRight: return Qt::SizeHorCursor;
    default: return Qt::SizeVerCursor;
    }
}

// The logical pixel that holds the device pixel under the mouse: a scaled
// toolkit reports half pixels, and rounding would take the next pixel's.
QPoint pointOf(const QMouseEvent* event) {
    const QPointF p = localPoint(event);
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

// The two numbers are the hot spot within the cursor picture.
QCursor makeArrowCursor() {
    return QCursor(QPixmap(QStringLiteral(":/new/icon/res/cursor_arrow.png")), 15, 23);
}

}  // namespace

ScreenAreas screenAreas(const ScreenTable& table) {
    ScreenAreas areas;
    areas.screenCount = table.screenCount;
    areas.desktop = QSize(table.desktopWidth, table.desktopHeight);
    areas.screenRects = table.screenRects;
    areas.availableRects = table.availableRects;
    return areas;
}

AreaWindow::AreaWindow(const AreaWindowInputs& inputs)
    : QWidget(nullptr), screens_(inputs.screens), arrowCursor_(makeArrowCursor()) {
    tools_ = new AreaTools(this, inputs.tools);
    tools_->hide();
    setUpWindow();
    handles_.fill(QRect());
    // Grabbed in the constructor, before the overlay is ever shown. The ratio makes one device
    // pixel of the picture draw as one screen pixel.
    frozenImage_ = QPixmap::fromImage(grabDesktop(QRect(QPoint(0, 0), screens_.desktop)));
    frozenImage_.setDevicePixelRatio(pixels_.ratio);
    // The window's logical size is the bound that selectionForState keeps a moved selection
    // within.
    imageWidth_ = width();
    imageHeight_ = height();
    setCursor(arrowCursor_);
    createCompanions();
    // Tells the magnifier where the pointer starts, before any mouse move arrives.
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    emit cursorPosChange(cursor.x(), cursor.y());
    windowFinder_ = openWindowFinder();
    // Highlights the window under the pointer at once, rather than waiting for the first move.
    detectWindow();
}

AreaWindow::~AreaWindow() = default;

// The overlay spans every monitor: a window manager would hold a
// full-screen window to one monitor, so it is left out, and the window
// takes the keyboard itself when shown.
void AreaWindow::setUpWindow() {
    setMouseTracking(true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SubWindow |
                   Qt::X11BypassWindowManagerHint);
    setWindowState(Qt::WindowActive);
    pixels_ = placeOverDesktop(this, QRect(QPoint(0, 0), screens_.desktop));
}

void AreaWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activateWindow();
}

QPixmap AreaWindow::selectionImage() const {
    QPixmap picture = selectionImage_;
    // With ratio 1 the pixmap's size reads as its device pixels, matching currentSelection.
    picture.setDevicePixelRatio(1.0);
    return picture;
}

void AreaWindow::createCompanions() {
    magnifier_ = new OEAmplifier(frozenImage_, this);
    magnifier_->show();
    connect(this, &AreaWindow::cursorPosChange, magnifier_, &OEAmplifier::onPostionChange);
    connect(this, &AreaWindow::sizeChange, magnifier_, &OEAmplifier::onSizeChange);
    sizeLabel_ = new OERect(this);
    connect(this, &AreaWindow::positionChange, sizeLabel_, &OERect::onPostionChange);
    connect(this, &AreaWindow::sizeChange, sizeLabel_, &OERect::onSizeChange);
}

// Our own windows that the user cannot point at: the overlay itself and any
// frame that lets input through (the recording border, for one).
std::vector<NativeWindow> AreaWindow::windowsToLookThrough() {
    // The overlay's own window goes in first, so the finder looks past it to the window beneath.
    std::vector<NativeWindow> own{NativeWindow(winId())};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && (w->windowFlags() & Qt::WindowTransparentForInput))
            own.push_back(NativeWindow(w->winId()));
    return own;
}

void AreaWindow::detectWindow() {
    std::optional<WindowHit> hit;
    if (windowFinder_)
        hit = windowFinder_->find(windowsToLookThrough());
    // Without a finder or a hit, the global cursor position and an empty rectangle go to
    // detectedSelection.
    const QPoint cursor = hit ? hit->pointer : QCursor::pos();
    const QRect found = detectedSelection(hit ? hit->rect : QRect(), cursor, screens_);
    // found is in device pixels, while selection_ is kept in the window's logical coordinates; an
    // invalid result clears the selection.
    selection_ = found.isValid() ? pixels_.toLocal(found) : QRect();
    lastDetectedWindow_ = hit ? hit->window : 0;
    if (magnifier_)
        magnifier_->onSizeChange(found.width(), found.height());
    repaint();
}

QRect AreaWindow::selectionForState() const {
    switch (state_) {
    case SelectDrawing:
    case SelectDrawn:
        // anchor_ equal to end_ means no drag has spread a rectangle, as after a plain click, so
        // the detected selection stands.
        return anchor_ == end_ ? selection_ : rectOfPoints(anchor_, end_);
    case SelectMoving:
        // The offset from the press to the current point shifts the settled rectangle, and
        // moveClamped keeps it within imageWidth_ by imageHeight_.
        return moveClamped(rectOfPoints(anchor_, end_), dragPoint_ - dragOrigin_,
                           QSize(imageWidth_, imageHeight_));
    case SelectResizing:
        return resizeByHandle(rectOfPoints(anchor_, end_), grabbedHandle_, dragPoint_);
    case SelectMoved:
    case SelectResized:
        return rectOfPoints(anchor_, end_);
    default:
        return selection_;
    }
}

void AreaWindow::updateSelection() {
    selection_ = selectionForState();
    cutSelection();
}

void AreaWindow::cutSelection() {
    // toDevice turns the logical selection into the device-pixel area of the frozen picture; the
    // cut is then drawn back at the window's ratio.
    selectionImage_ = frozenImage_.copy(pixels_.toDevice(selection_));
    selectionImage_.setDevicePixelRatio(pixels_.ratio);
}

// A finished move or resize becomes the new anchor and end, so that later
// repaints and the next drag start from it.  A click that took the
// highlighted window does the same, so that the window's rectangle, not the
// clicked point, is what is moved or resized.
void AreaWindow::commitSelection() {
    updateSelection();
    anchor_ = selection_.topLeft();
    end_ = selection_.bottomRight();
    dragOrigin_ = dragPoint_ = QPoint(0, 0);
}

void AreaWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(kSelectionBlue, 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawPixmap(0, 0, frozenImage_);
    painter.fillRect(rect(), kVeil);
    // Idle paints keep the detected selection as it is, only cutting its piece, and outline it
    // with the thicker pen.
    if (state_ != SelectIdle) {
        updateSelection();
    } else {
        painter.setPen(QPen(kSelectionBlue, 3, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        cutSelection();
    }
    painter.drawPixmap(selection_.topLeft(), selectionImage_);
    painter.drawRect(selection_);
    // While idle, no handle squares are computed or drawn.
    if (state_ == SelectIdle)
        return;
    handles_ = handleSquares(selection_);
    for (const QRect& square : handles_)
        painter.fillRect(square, kSelectionBlue);
}

void AreaWindow::placeToolbar() {
    tools_->adjustSize();
    // The foot of the monitor the selection ends on, which may lie above the
    // primary monitor's foot (a shorter monitor beside it): below that the
    // toolbar would be off every screen.
    const QPoint corner = pixels_.toDevice(selection_.bottomRight());
    std::optional<QRect> holding;
    // A screen containing the corner wins. Screen 0 is taken only while nothing has been found, so
    // it is the fallback when no screen contains the corner.
    for (const auto& [index, rect] : screens_.screenRects)
        if (rect.contains(corner) || (index == 0 && !holding))
            holding = rect;
    // bottom() + 1 is the first row below that screen; with no screen found, the window's height
    // is used.
    const int screenBottom = holding ? pixels_.toLocal(*holding).bottom() + 1 : height();
    tools_->move(toolbarPosition(selection_, tools_->size(), screenBottom));
}

bool AreaWindow::insideSelection(QPoint p) const {
    QRect r = rectOfPoints(anchor_, end_);
    if (state_ != SelectIdle && anchor_ == end_)
        r = selection_;
    if (!r.contains(p))
        return false;
    // A point on the toolbar, or within a small margin around it, does not count as inside, so a
    // click there starts no move.
    return !(tools_->isVisible() && tools_->geometry().adjusted(-2, 0, 1, 3).contains(p));
}

void AreaWindow::updateCursor(QPoint p) {
    const int handle = hitHandle(handles_, p);
    if (handle != kNoHandle)
        setCursor(handleCursor(handle));
    else if (insideSelection(p))
        setCursor(Qt::SizeAllCursor);
    else if (state_ != SelectMoving)
        setCursor(arrowCursor_);
}

// The sizes shown are those of the picture the selection gives: device pixels.
void AreaWindow::emitGeometry() {
    emit positionChange(selection_.left(), selection_.top());
    emitSize();
}

void AreaWindow::emitSize() {
    const QRect device = currentSelection();
    emit sizeChange(device.width(), device.height());
}

void AreaWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint p = pointOf(event);
    // The handle is looked up whatever the button, but only a left press acts on it.
    grabbedHandle_ = hitHandle(handles_, p);
    if (event->button() == Qt::LeftButton) {
        if (state_ == SelectIdle) {
            state_ = SelectDrawing;
            // A press and release on one point leave anchor_ equal to end_, which keeps the
            // detected window as the selection.
            anchor_ = end_ = p;
        } else if (grabbedHandle_ != kNoHandle) {
            state_ = SelectResizing;
            setCursor(handleCursor(grabbedHandle_));
            dragOrigin_ = dragPoint_ = p;
        } else if (insideSelection(p)) {
            state_ = SelectMoving;
            dragOrigin_ = dragPoint_ = p;
        }
    }
    // Focus is taken on every press, so Esc and Return reach keyPressEvent.
    setFocus(Qt::OtherFocusReason);
    QWidget::mousePressEvent(event);
}

void AreaWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = pointOf(event);
    emit cursorPosChange(p.x(), p.y());
    switch (state_) {
    case SelectDrawing:
        end_ = p;
        updateSelection();
        emit positionChange(selection_.left(), selection_.top());
        repaint();
        emitSize();
        return;
    case SelectMoving:
    case SelectResizing:
        // The toolbar follows the rectangle of this very step, not the last.
        dragPoint_ = p;
        updateSelection();
        placeToolbar();
        emit positionChange(selection_.left(), selection_.top());
        repaint();
        emitSize();
        // A resize keeps the handle cursor set at the press; a move goes on to updateCursor.
        if (state_ == SelectResizing)
            return;
        break;
    case SelectIdle:
        // Hovering keeps tracking the window under the pointer until the first left press.
        detectWindow();
        break;
    default:
        break;
    }
    updateCursor(p);
}

void AreaWindow::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = pointOf(event);
    if (state_ == SelectDrawing) {
        end_ = p;
        // The state is still Drawing here, so commitSelection takes the detected selection through
        // selectionForState.
        if (anchor_ == end_)
            commitSelection();
        state_ = SelectDrawn;
        updateSelection();
        tools_->show();
        placeToolbar();
        repaint();
        sizeLabel_->show();
    } else if (state_ == SelectMoving || state_ == SelectResizing) {
        dragPoint_ = p;
        commitSelection();
        state_ = state_ == SelectMoving ? SelectMoved : SelectResized;
        placeToolbar();
        repaint();
    }
    // Sent on every release, so the size label gets the settled rectangle.
    emitGeometry();
    dropMagnifier();
    // A release that leaves the state idle, as after a press with a button other than the left,
    // closes the overlay.
    if (state_ == SelectIdle)
        closeOverlay();
}

void AreaWindow::dropMagnifier() {
    // Only the first release hides the magnifier and cuts its signals; every later call returns
    // here.
    if (!magnifier_->isVisible())
        return;
    magnifier_->hide();
    disconnect(this, &AreaWindow::cursorPosChange, magnifier_, &OEAmplifier::onPostionChange);
    disconnect(this, &AreaWindow::sizeChange, magnifier_, &OEAmplifier::onSizeChange);
}

void AreaWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (state_ == SelectDrawn || state_ == SelectMoved || state_ == SelectResized) {
        // A double click on a finished selection acts as the Done button: it copies and closes.
        tools_->done();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void AreaWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        closeOverlay();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && state_ != SelectIdle) {
        // Return copies the cut picture as it is, without the watermark that Done paints.
        QApplication::clipboard()->setImage(selectionImage_.toImage(), QClipboard::Clipboard);
        closeOverlay();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AreaWindow::closeOverlay() {
    // The flag makes every later call return, so the toolbar is closed and toClose is emitted only
    // once.
    if (closing_)
        return;
    closing_ = true;
    tools_->close();
    emit toClose();
    close();
}

}  // namespace tavrisk

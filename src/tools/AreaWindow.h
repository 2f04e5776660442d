// The region overlay: a frozen, dimmed picture of the whole desktop on which
// the user picks a rectangle by hovering a window or dragging, adjusts it
// with handles or by moving it, and hands it on through the toolbar.  Made
// for one selection; it deletes itself when closed (Qt::WA_DeleteOnClose).
#pragma once

#include "platform/WindowUnderCursor.h"
#include "tools/AreaTools.h"
#include "tools/RegionGeometry.h"
#include "tools/ScreenTable.h"
#include "tools/ScreenTableMapping.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace tavrisk {

class OEAmplifier;
class OERect;

ScreenAreas screenAreas(const ScreenTable& table);

struct AreaWindowInputs {
    ScreenAreas screens;
    AreaToolsOptions tools;
};

class AreaWindow : public QWidget {
    Q_OBJECT
public:
    enum State {
        SelectIdle = 0,
        SelectDrawing = 1,
        SelectDrawn = 2,
        SelectMoving = 3,
        SelectMoved = 4,
        SelectResizing = 5,
        SelectResized = 6,
    };

    explicit AreaWindow(const AreaWindowInputs& inputs);
    ~AreaWindow() override;

    int state() const { return state_; }
    // The selection in device pixels of the desktop: what is recorded or
    // cut out.  The overlay draws and takes the mouse in its own logical
    // coordinates (localSelection), which the toolkit may scale.
    QRect currentSelection() const { return pixels_.toDevice(selection_); }
    QRect localSelection() const { return selection_; }
    // One pixel of the picture for each device pixel of the selection.
    QPixmap selectionImage() const;
    QPixmap frozenImage() const { return frozenImage_; }
    const WindowPixels& pixels() const { return pixels_; }
    // The window the last detection found; 0 when none.
    NativeWindow lastDetectedWindow() const { return lastDetectedWindow_; }
    AreaTools* tools() const { return tools_; }
    OEAmplifier* magnifier() const { return magnifier_; }
    OERect* sizeLabel() const { return sizeLabel_; }

    // Every way out: the toolbar goes, toClose is emitted, the overlay closes.
    void closeOverlay();

signals:
    void signalRectRecord(QRect selectedRec);
    void signalScrollRecord(QRect selectedRec);
    void toClose();
    void cursorPosChange(int x, int y);
    void positionChange(int x, int y);
    void sizeChange(int w, int h);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setUpWindow();
    void createCompanions();
    void detectWindow();
    std::vector<NativeWindow> windowsToLookThrough();
    // The selection the state and the mouse give; also cuts its picture.
    void updateSelection();
    void cutSelection();
    void emitSize();
    QRect selectionForState() const;
    void commitSelection();
    void placeToolbar();
    bool insideSelection(QPoint p) const;
    void updateCursor(QPoint p);
    void emitGeometry();
    void dropMagnifier();

    WindowPixels pixels_;
    QPixmap frozenImage_;  // device pixels, drawn at the window's pixel ratio
    QPixmap selectionImage_;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    QPoint anchor_;
    QPoint end_;
    QPoint dragOrigin_;
    QPoint dragPoint_;
    int state_ = SelectIdle;
    QRect selection_;  // (0, 0, -1, -1) until something is chosen
    HandleSquares handles_{};
    int grabbedHandle_ = kNoHandle;
    NativeWindow lastDetectedWindow_ = 0;
    AreaTools* tools_ = nullptr;
    ScreenAreas screens_;
    OEAmplifier* magnifier_ = nullptr;
    OERect* sizeLabel_ = nullptr;
    std::unique_ptr<WindowFinder> windowFinder_;
    QCursor arrowCursor_;
    bool closing_ = false;
};

}  // namespace tavrisk

// The floating camera window: a small always-on-top window that shows the
// live camera picture on the desktop, so that a screen recording under it
// records the camera too.  It has no frame or title bar, which would be
// recorded with it: it is moved by dragging the picture and resized by
// dragging its bottom-right corner.  It lives for the whole run and is only
// hidden when closed; each open replaces its capture thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QSize>

#include <memory>

namespace tavrisk {

class ShotCamera;

class ShowCamera : public QMainWindow {
    Q_OBJECT
public:
    explicit ShowCamera(QWidget* parent = nullptr);
    ~ShowCamera() override;

    // Starts showing the camera of that name (its UTF-8 name as the camera
    // list shows it).  The window opens in both cases: a camera that does not
    // open gives a black window whose title says so.
    void openCamera(const QByteArray& name);
    // Hides the window and ends the capture, waiting for its thread.
    void closeCamera();

    // The window size for a camera picture of w x h: whole fractions of it
    // down to about 320 x 240, never smaller.
    static QSize windowSizeFor(int w, int h);

    const QImage& lastFrame() const { return frame; }
    // The running capture, if any (tests watch it end).
    std::shared_ptr<ShotCamera> captureThread() const { return thread; }

public slots:
    void slotGetOneFrame(const QImage& img);

signals:
    // The user closed the window.
    void closeWin();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void stopCapture();
    void placeForCamera(int w, int h);

    bool inResizeCorner(QPoint p) const;

    std::shared_ptr<ShotCamera> thread;
    QImage frame;
    bool openFailed = false;
    enum class Drag { None, Move, Resize };
    Drag drag = Drag::None;
    QPoint dragOffset;  // Move: the press inside the window; Resize: the corner's distance from it
    // Counts the opens: a picture of an earlier capture, still on its way
    // when that capture was replaced, is dropped.
    unsigned openCount = 0;
};

}  // namespace tavrisk

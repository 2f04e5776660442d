#include "tools/ShowCamera.h"

#include "tools/ScreenTable.h"
#include "tools/ScreenTableMapping.h"
#include "tools/ShotCamera.h"
#include "tools/ToolkitEvents.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace tavrisk {
namespace {

constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
constexpr int kRightMargin = 10;
// The bottom-right square that resizes the window when dragged.
constexpr int kResizeCorner = 16;

// The primary monitor in the toolkit's coordinates.  It need not start at
// the desktop's origin (a monitor left of or above it), and the toolkit may
// not list it yet: the display's own layout tells where it is.
QRect primaryScreenArea() {
    std::vector<QRect> devices;
    QRect primary;
    for (const ScreenGeometry& screen : desktopScreens()) {
        devices.push_back(screen.geometry);
        if (screen.primary || primary.isNull())
            primary = screen.geometry;
    }
    if (primary.isNull()) {
        const QScreen* fallback = QGuiApplication::primaryScreen();
        return fallback ? fallback->geometry() : QRect();
    }
    return DesktopMapping::ofApplication(devices).toLogical(primary);
}

}  // namespace

ShowCamera::ShowCamera(QWidget* parent) : QMainWindow(parent) {
    setObjectName("ShowCamera");
    resize(800, 600);
    // Nothing but the picture: no menu bar strip, no frame, no title bar.
    setCentralWidget(new QWidget(this));
    setWindowTitle(QStringLiteral("MainWindow"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    setMinimumHeight(kMinimumHeight);
    setMinimumWidth(kMinimumWidth);
    setMouseTracking(true);
    centralWidget()->setMouseTracking(true);
}

ShowCamera::~ShowCamera() { closeCamera(); }

QSize ShowCamera::windowSizeFor(int w, int h) {
    if (w > 0 && h > 0) {
        const int m = std::min(w / kMinimumWidth, h / kMinimumHeight);
        if (m > 0)
            return {w / m, h / m};
    }
    return {kMinimumWidth, kMinimumHeight};
}

void ShowCamera::stopCapture() {
    if (!thread)
        return;
    thread->stop();
    thread->wait();
    thread.reset();
}

void ShowCamera::openCamera(const QByteArray& name) {
    stopCapture();
    const unsigned thisOpen = ++openCount;
    thread = std::make_shared<ShotCamera>();
    frame.fill(0);
    update();
    const int r = thread->open("dshow", "video=" + name);
    openFailed = r != 0;
    if (r != 0) {
        setWindowTitle(QString::fromUtf8("无法打开摄像头: ") + QString::fromUtf8(name));
    } else {
        setWindowTitle(QString::fromUtf8(name));
        // Queued: the sender lives in the capture thread.
        connect(thread.get(), &ShotCamera::sigGetOneFrame, this, [this, thisOpen](const QImage& img) {
            if (thisOpen == openCount)
                slotGetOneFrame(img);
        });
        thread->start();
    }
    placeForCamera(thread->width(), thread->height());
    show();
}

void ShowCamera::closeCamera() {
    hide();
    stopCapture();
    ++openCount;
}

void ShowCamera::placeForCamera(int w, int h) {
    resize(windowSizeFor(w, h));
    const QRect primary = primaryScreenArea();
    move(primary.x() + primary.width() - width() - kRightMargin, primary.y());
}

void ShowCamera::slotGetOneFrame(const QImage& img) {
    frame = img;
    update();
}

void ShowCamera::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, width() - 1, height() - 1);
    if (openFailed) {
        // No title bar shows the title: a camera that did not open says so here.
        painter.setPen(Qt::lightGray);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, windowTitle());
        return;
    }
    if (frame.width() <= 0)
        return;
    const QImage scaled = frame.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

// Only hidden: the window serves the next open.  The capture goes on until
// the next open or close.
void ShowCamera::closeEvent(QCloseEvent* event) {
    hide();
    emit closeWin();
    event->ignore();
}

bool ShowCamera::inResizeCorner(QPoint p) const {
    return p.x() >= width() - kResizeCorner && p.y() >= height() - kResizeCorner;
}

void ShowCamera::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QMainWindow::mousePressEvent(event);
    const QPoint p = event->pos();
    drag = inResizeCorner(p) ? Drag::Resize : Drag::Move;
    dragOffset = drag == Drag::Resize ? QPoint(width(), height()) - p : p;
    event->accept();
}

void ShowCamera::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->pos();
    if (drag == Drag::Move)
        move(globalPoint(event) - dragOffset);
    else if (drag == Drag::Resize)
        resize(QSize(p.x() + dragOffset.x(), p.y() + dragOffset.y()).expandedTo(minimumSize()));
    else
        setCursor(inResizeCorner(p) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    event->accept();
}

void ShowCamera::mouseReleaseEvent(QMouseEvent* event) {
    drag = Drag::None;
    event->accept();
}

}  // namespace tavrisk

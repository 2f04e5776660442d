// Dragging the bar: a press on the bar itself (buttons take their own
// presses) holds it until the button is released.
#include "ui/MainWindow.h"

#include "tools/ToolkitEvents.h"

#include <QMouseEvent>

namespace tavrisk {

void MainWindow::mousePressEvent(QMouseEvent* event) {
    pressOffset = localPoint(event).toPoint();
    dragging = true;
    event->accept();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging)
        move(globalPoint(event) - pressOffset);
    event->accept();
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragging = false;
    event->accept();
}

}  // namespace tavrisk

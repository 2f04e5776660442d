// The window picker of the window scroll: a frozen, veiled picture of the
// desktop on which the window under the cursor shows undimmed and framed.
// A left click picks it, Esc gives up.  It deletes itself either way.
#pragma once

#include "platform/ScrollInput.h"
#include "tools/ScreenTableMapping.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <memory>

namespace tavrisk {

class WindowFinder;

class ChooseSubWin : public QLabel {
    Q_OBJECT
public:
    // Covers the desktop and shows itself at once.
    ChooseSubWin();
    ~ChooseSubWin() override;

    static QString text();
    // Where the hint is drawn, and in which font.
    static QFont textFont();
    QRect textBand() const;

    NativeWindow hoveredWindow() const { return hoveredWindow_; }
    // Device pixels of the desktop.
    QRect hoveredRect() const { return hoveredRect_; }
    const WindowPixels& pixels() const { return pixels_; }

signals:
    void onlyScrollWin(NativeWindow handle, QRect rect);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void findHoveredWindow();

    WindowPixels pixels_;
    QRect textBand_;  // the primary screen's available area, local
    QPixmap desktop_;  // device pixels
    QRect hoveredRect_;  // the null rectangle, (0, 0) to (-1, -1), until a move
    NativeWindow hoveredWindow_ = 0;
    QPainter painter_;
    std::unique_ptr<WindowFinder> finder_;
};

}  // namespace tavrisk

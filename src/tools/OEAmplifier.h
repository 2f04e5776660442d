// The magnifier that follows the cursor over the region overlay: the pixels
// around the cursor enlarged, a crosshair, the selection's size and the
// colour under the cursor.
#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tavrisk {

class OEAmplifier : public QWidget {
    Q_OBJECT
public:
    OEAmplifier(const QPixmap& picture, QWidget* parent);

    QSize zoomSize() const { return zoom_; }

public slots:
    void onPostionChange(int x, int y);
    void onSizeChange(int w, int h);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintTexts(QPainter& painter);
    // The cursor (overlay coordinates) in the picture's device pixels.
    QPoint pictureCursor() const;
    static QFont fittingFont(QFont font, int width);

    QImage picture_;  // read pixel by pixel, so kept as an image; device pixels
    QSize zoom_;
    QPoint cursor_;
    QSize selection_;
    QFont textFont_;
};

}  // namespace tavrisk

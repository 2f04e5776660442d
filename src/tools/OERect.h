// The small label with the selection's size, riding on its top-left corner.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace tavrisk {

class OERect : public QWidget {
    Q_OBJECT
public:
    explicit OERect(QWidget* parent);

    QString text() const { return text_; }

public slots:
    void onPostionChange(int x, int y);
    void onSizeChange(int w, int h);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap background_;
    QString text_;
};

}  // namespace tavrisk

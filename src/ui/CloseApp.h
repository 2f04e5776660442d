// The small popup behind the bar's "more" button: settings, and hiding the bar
// to the tray.  It closes itself as soon as the user clicks anywhere else.
#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace tavrisk {

class CloseApp : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` is the bar it was opened for; the popup has no parent, so
    // that it is a window of its own above the bar.
    explicit CloseApp(QWidget* mainWindow);

    QPushButton* settingButton() const { return settingBtn; }
    QPushButton* closeButton() const { return closeBtn; }
    // Without a notification area the bar cannot be hidden, only minimised:
    // the button says so.
    void setHideMinimises(bool minimises);

    // Where the popup goes for a bar at `barTopLeft`: below the bar, or above
    // it when the free area of the bar's monitor ends (at y = availableBottom,
    // desktop coordinates) too soon below it.
    static QPoint placeFor(QPoint barTopLeft, int availableBottom);

signals:
    // "设置" was clicked; the popup has closed.
    void settingsRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildButtons();

    QPointer<QWidget> mainWindow;
    QPushButton* settingBtn = nullptr;
    QPushButton* closeBtn = nullptr;
};

}  // namespace tavrisk

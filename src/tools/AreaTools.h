// The row of buttons beside a finished selection on the region overlay: copy,
// save, save as, cancel, record the region, scroll-record it.  Which buttons
// it shows depends on why the overlay was opened.
#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QHBoxLayout;
class QPushButton;

namespace tavrisk {

class AreaWindow;

struct AreaToolsOptions {
    QString saveDirectory;  // ends in '/'
    int waterMarkKind = 0;  // 1 text, 2 picture, else none
    QString waterMarkContent;  // empty when screenshots carry no watermark
    bool allowRecord = false;
    bool allowScroll = false;
    bool screenshotMode = false;
};

class AreaTools : public QDialog {
    Q_OBJECT
public:
    enum Button { Done, Save, SaveAs, Cancel, Record, Scroll, ButtonCount };

    AreaTools(AreaWindow* overlay, const AreaToolsOptions& options);

    QPushButton* button(Button which) const { return buttons_[size_t(which)]; }

    void done();
    void save();
    void saveAs();
    void cancel();
    void record();
    void scroll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeButtons();
    void fillRow(const AreaToolsOptions& options);
    // The screenshot as saved: watermarked only when there is a watermark.
    QImage savedImage() const;
    // Says why a save failed; the overlay stays open for another try.
    void showSaveFailure(const QString& path, int error);

    AreaWindow* overlay_;
    QHBoxLayout* layout_;
    std::array<QPushButton*, ButtonCount> buttons_{};
    QString saveDirectory_;
    int waterMarkKind_;
    QString waterMarkContent_;
};

}  // namespace tavrisk

/*
 * Builds the toolbar dialog beside the overlay's selection. Six buttons are made once, in the
 * order of the Button enum, and each is wired to its action, but only those the options ask for
 * are laid out and shown. The event filter swaps an enabled button's icon between its plain and
 * hover picture as the mouse enters and leaves. Every action reads the selection from the overlay
 * and ends by closing it. A cancelled or failed save is the exception: it hands the keyboard back
 * to the overlay so the user can try again.
 */
#include "tools/AreaTools.h"

#include "tools/AreaWindow.h"
#include "platform/NewFile.h"
#include "tools/ScreenshotFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace tavrisk {
namespace {

struct ButtonLook {
    const char* icon;
    const char* hoverIcon;
    const char* toolTip;
};

// Indexed by Button, so the rows must keep the enum's order: Done, Save, SaveAs, Cancel, Record,
// Scroll.
const ButtonLook kLooks[AreaTools::ButtonCount] = {
    {":/new/icon/res/icon_done.png", ":/new/icon/res/icon_doneIN.png", "完成截图,可直接粘贴"},
    {":/new/icon/res/icon_save.png", ":/new/icon/res/icon_saveIN.png", "保存截图,保存目录与视频一致"},
    {":/new/icon/res/icon_saveto.png", ":/new/icon/res/icon_savetoIN.png", "截图另存为"},
    {":/new/icon/res/icon_cancel.png", ":/new/icon/res/icon_cancelIN.png", "取消录制"},
    {":/new/icon/res/icon_luping.png", ":/new/icon/res/icon_lupingIN.png", "录制选定区域"},
    {":/new/icon/res/icon_scrollRecord.png", ":/new/icon/res/icon_scrollRecordIN.png",
     "自动滚动选定的区域并进行录制"},
};

constexpr QSize kIconSize(32, 32);

}  // namespace

AreaTools::AreaTools(AreaWindow* overlay, const AreaToolsOptions& options)
    : QDialog(overlay),
      overlay_(overlay),
      layout_(new QHBoxLayout),
      saveDirectory_(options.saveDirectory),
      waterMarkKind_(options.waterMarkKind),
      waterMarkContent_(options.waterMarkContent) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SubWindow);
    setWindowState(Qt::WindowActive);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255); border-radius: 4px 4px;"));
    makeButtons();
    fillRow(options);
    setLayout(layout_);
}

void AreaTools::makeButtons() {
    using Action = void (AreaTools::*)();
    // Same order as kLooks and the enum, so index i ties each button to both its action and its
    // look.
    const Action actions[ButtonCount] = {&AreaTools::done,   &AreaTools::save,   &AreaTools::saveAs,
                                         &AreaTools::cancel, &AreaTools::record, &AreaTools::scroll};
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QPushButton(this);
        connect(b, &QPushButton::clicked, this, actions[i]);
        b->setIcon(QIcon(QString::fromUtf8(kLooks[i].icon)));
        b->setIconSize(kIconSize);
        b->setToolTip(QString::fromUtf8(kLooks[i].toolTip));
        b->installEventFilter(this);
        // The overlay keeps the keyboard: Esc and Return are its keys, and
        // a focused button would take them.
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();  // only the buttons of the row are ever shown
        buttons_[size_t(i)] = b;
    }
}

void AreaTools::fillRow(const AreaToolsOptions& options) {
    std::vector<Button> row;
    if (options.allowScroll)
        row.push_back(Scroll);
    if (options.allowRecord)
        row.push_back(Record);
    if (options.screenshotMode) {
        // In screenshot mode the save buttons come after any record buttons, with Done last.
        // Cancel's tool tip is set here for each mode.
        row.insert(row.end(), {SaveAs, Save, Cancel, Done});
        button(Cancel)->setToolTip(QString::fromUtf8("退出截图"));
    } else {
        row.push_back(Cancel);
        button(Cancel)->setToolTip(QString::fromUtf8("取消录制"));
    }
    for (Button b : row) {
        layout_->addWidget(button(b));
        button(b)->show();
    }
}

bool AreaTools::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < ButtonCount; ++i) {
        QPushButton* b = buttons_[size_t(i)];
        if (watched != b)
            continue;
        // Any event on one of the buttons sets the arrow cursor on the dialog, even when the
        // button is disabled.
        setCursor(Qt::ArrowCursor);
        if (!b->isEnabled())
            return false;
        // Returning true for Enter and Leave keeps these events from the button itself; every
        // other event passes on.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            const bool in = event->type() == QEvent::Enter;
            b->setIcon(QIcon(QString::fromUtf8(in ? kLooks[i].hoverIcon : kLooks[i].icon)));
            b->setIconSize(kIconSize);
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void AreaTools::done() {
    // Unlike savedImage, this calls paintScreenshotWatermark whatever the content, so the kind
    // alone decides what is painted.
    QImage image = overlay_->selectionImage().toImage();
    paintScreenshotWatermark(image, waterMarkKind_, waterMarkContent_);
    QApplication::clipboard()->setImage(image, QClipboard::Clipboard);
    overlay_->closeOverlay();
}

QImage AreaTools::savedImage() const {
    QImage image = overlay_->selectionImage().toImage();
    if (!waterMarkContent_.isEmpty())
        paintScreenshotWatermark(image, waterMarkKind_, waterMarkContent_);
    return image;
}

void AreaTools::showSaveFailure(const QString& path, int error) {
    QMessageBox::information(this, QString::fromUtf8("截图保存失败"),
                             QString::fromUtf8("无法保存截图到\n%1\n原因: %2\n请换一个文件夹或文件名再保存。")
                                 .arg(QDir::toNativeSeparators(path), qt_error_string(error)));
    overlay_->setFocus(Qt::OtherFocusReason);
}

void AreaTools::save() {
    QString path;
    // path is filled by saveNewScreenshot, so a failure can name the file it tried.
    const int error = saveNewScreenshot(savedImage(), saveDirectory_, QDateTime::currentDateTime(), &path);
    if (error != 0) {
        showSaveFailure(path, error);
        return;
    }
    overlay_->closeOverlay();
}

void AreaTools::saveAs() {
    const QString suggested = screenshotFileName(saveDirectory_, QDateTime::currentDateTime());
    const QString chosen = QFileDialog::getSaveFileName(this, QString::fromUtf8("截图另存为"), suggested,
                                                        QString::fromUtf8("图片(*.png)"));
    // An empty name means the dialog was cancelled; the overlay stays open and gets the keyboard
    // back.
    if (chosen.isEmpty()) {
        overlay_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The dialog asks before it returns a name that is taken: a taken name
    // is one the user agreed to replace.
    const bool confirmed = pathIsTaken(chosen);
    const int error = saveScreenshotAs(savedImage(), chosen, confirmed);
    if (error != 0) {
        showSaveFailure(chosen, error);
        return;
    }
    overlay_->closeOverlay();
}

void AreaTools::cancel() { overlay_->closeOverlay(); }

void AreaTools::record() {
    // The rectangle is sent in device pixels and before the overlay closes, so receivers still
    // reach a live overlay.
    emit overlay_->signalRectRecord(overlay_->currentSelection());
    overlay_->closeOverlay();
}

void AreaTools::scroll() {
    emit overlay_->signalScrollRecord(overlay_->currentSelection());
    overlay_->closeOverlay();
}

}  // namespace tavrisk

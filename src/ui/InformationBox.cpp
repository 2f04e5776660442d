/*
 * Two ways to deliver a message or a yes-or-no question. The message-box variant shows Qt's modal
 * boxes over a window that may vanish meanwhile; the caller variant writes the same texts to the
 * run log and to the caller as one line and answers every question with no, returning at once.
 */
#include "ui/InformationBox.h"

#include "app/RunOutcome.h"
#include "base/RunLog.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tavrisk {
namespace {

class MessageBoxInformation final : public InformationBox {
public:
    explicit MessageBoxInformation(QWidget* parent) : parent(parent) {}
    void showInformation(const QString& title, const QString& text) override {
        // If the parent window has been destroyed, the QPointer is null and the box shows
        // unparented.
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    }
    bool confirm(const QString& title, const QString& text, const QString& yes, const QString& no) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        // The box starts with no standard buttons; only these two text buttons exist.
        QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
        // Not a reject button: the box would make it the escape button, and
        // Escape or the close box would then answer for the user.
        box.addButton(no, QMessageBox::ActionRole);
        box.setDefaultButton(yesButton);
        box.exec();
        // Any end of the box other than a click on `yes` counts as no.
        return box.clickedButton() == yesButton;
    }

private:
    QPointer<QWidget> parent;
};

class CallerInformation final : public InformationBox {
public:
    void showInformation(const QString& title, const QString& text) override {
        const QString line = informationLine(title, text);
        logLine(kWarning, line);
        // The prefix marks the line as coming from this program among whatever else the caller
        // prints.
        tellCaller(QStringLiteral("tavrisk: ") + line);
    }
    bool confirm(const QString& title, const QString& text, const QString&, const QString& no) override {
        // The text of the declining button is appended, so the log shows which answer was taken
        // for the user.
        const QString line = informationLine(title, text) + QStringLiteral(" -> ") + no;
        logLine(kWarning, line);
        tellCaller(QStringLiteral("tavrisk: ") + line);
        return false;
    }
};

}  // namespace

std::unique_ptr<InformationBox> makeCallerInformation() { return std::make_unique<CallerInformation>(); }

std::unique_ptr<InformationBox> makeMessageBoxInformation(QWidget* parent) {
    return std::make_unique<MessageBoxInformation>(parent);
}

}  // namespace tavrisk

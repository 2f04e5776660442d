#include "ui/InformationBox.h"

#include "app/RunLog.h"
#include "app/RunOutcome.h"

#include <QMessageBox>
#include <QPointer>

namespace tavrisk {
namespace {

class MessageBoxInformation final : public InformationBox {
public:
    explicit MessageBoxInformation(QWidget* parent) : parent(parent) {}
    void showInformation(const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    }

private:
    QPointer<QWidget> parent;
};

class CallerInformation final : public InformationBox {
public:
    void showInformation(const QString& title, const QString& text) override {
        const QString line = informationLine(title, text);
        logLine(kWarning, line);
        tellCaller(QStringLiteral("tavrisk: ") + line);
    }
};

}  // namespace

QString informationLine(const QString& title, const QString& text) {
    return title.simplified() + QStringLiteral(": ") + text.simplified();
}

std::unique_ptr<InformationBox> makeCallerInformation() { return std::make_unique<CallerInformation>(); }

std::unique_ptr<InformationBox> makeMessageBoxInformation(QWidget* parent) {
    return std::make_unique<MessageBoxInformation>(parent);
}

}  // namespace tavrisk

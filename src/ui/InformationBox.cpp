#include "ui/InformationBox.h"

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

}  // namespace

std::unique_ptr<InformationBox> makeMessageBoxInformation(QWidget* parent) {
    return std::make_unique<MessageBoxInformation>(parent);
}

}  // namespace tavrisk

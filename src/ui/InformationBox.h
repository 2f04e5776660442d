// How the main window tells the user something that needs an OK: a modal
// information box in the program, a recorder in tests.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace tavrisk {

class InformationBox {
public:
    virtual ~InformationBox() = default;
    // Returns when the user has closed the box.
    virtual void showInformation(const QString& title, const QString& text) = 0;
};

// Qt's information box with one OK button, parented to `parent`.
std::unique_ptr<InformationBox> makeMessageBoxInformation(QWidget* parent);

}  // namespace tavrisk

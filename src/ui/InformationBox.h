// How the main window tells the user something that needs an OK or asks a
// yes-or-no question: a modal box in the window, a line on standard error
// where nobody watches it, a recorder in tests.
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
    // A question with two text buttons, `yes` first and the default; true only
    // when `yes` was pressed.  There is no escape button.
    virtual bool confirm(const QString& title, const QString& text, const QString& yes,
                         const QString& no) = 0;
};

// Qt's information box with one OK button, parented to `parent`.
std::unique_ptr<InformationBox> makeMessageBoxInformation(QWidget* parent);

// For a window nobody watches: the box's texts become one line
// on standard error and a warning in the run log, and it returns at once.  A
// question nobody can answer is declined, which leaves everything as it was.
std::unique_ptr<InformationBox> makeCallerInformation();

}  // namespace tavrisk

// How the main window tells the user something that needs an OK: a modal
// information box in the window, a line on standard error in a command-line
// run, a recorder in tests.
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

// For runs nobody watches (the command line): the box's texts become one line
// on standard error and a warning in the run log, and it returns at once.
std::unique_ptr<InformationBox> makeCallerInformation();

// "title: text" on one line, as the caller and the log get it.
QString informationLine(const QString& title, const QString& text);

}  // namespace tavrisk

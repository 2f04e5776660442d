// Whether every text a window shows has the room it needs: the check behind
// the layout tests, run on windows shown on a real display at any scale.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace tavrisk::test {

// One line per text that does not fit, naming the widget and its text:
// labels, buttons, check and radio boxes, combo boxes (every item) and spin
// boxes that are visible in the window, cut by their own size or by an
// ancestor's edge, and visible text widgets that overlap each other.
QStringList clippedTexts(QWidget* window);

// The same for text a widget paints itself into a box.
QString paintedTextClipped(const QString& what, const QFont& font, const QRect& box, int flags,
                           const QString& text);

}  // namespace tavrisk::test

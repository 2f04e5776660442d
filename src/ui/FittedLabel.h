// A label whose text must show whole in a place that cannot grow (the bar's
// time label): a text too wide for it is drawn in a smaller font.
#pragma once

#include <QString>

class QLabel;

namespace tavrisk {

// Sets the text; when it is wider than the label at the font size the
// label's style sheet names, the style sheet's size is lowered until it
// fits.  A style sheet set by anyone else is the size to start from again.
void setFittedText(QLabel* label, const QString& text);

}  // namespace tavrisk

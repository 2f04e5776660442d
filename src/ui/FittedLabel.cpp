/*
 * Fits a label's text to its width by lowering the pixel font size its style sheet names. Two
 * dynamic properties remember the style sheet as others set it and the one made from it, so a
 * later call tells its own earlier change from one made by someone else and always starts again
 * from the other party's size.
 */
#include "ui/FittedLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QVariant>

namespace tavrisk {
namespace {

const char* const kBaseStyle = "fittedBaseStyle";    // the style sheet as others set it
const char* const kFittedStyle = "fittedStyleSheet";  // what this file made of it
constexpr int kSmallestPixels = 8;

const QRegularExpression& fontSizePattern() {
    static const QRegularExpression pattern(QStringLiteral("font-size:\\s*(\\d+)px"));
    return pattern;
}

// Steps down one pixel at a time from `pixels` and stops at the first size whose text fits; below
// 8 it never goes, so a text too wide even at 8 is still set at 8.
int fittingPixelSize(const QLabel* label, int pixels, const QString& text) {
    QFont font = label->font();
    const int room = label->contentsRect().width() - 2 * label->margin();
    for (; pixels > kSmallestPixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            break;
    }
    return pixels;
}

}  // namespace

void setFittedText(QLabel* label, const QString& text) {
    QString base = label->styleSheet();
    // The label still carries the style sheet this function set last, so the size to start from is
    // the stored base, not the already lowered one.
    if (base == label->property(kFittedStyle).toString())
        base = label->property(kBaseStyle).toString();
    const QRegularExpressionMatch size = fontSizePattern().match(base);
    if (size.hasMatch()) {
        // Polishing first makes the font and contents rectangle reflect the current style sheet
        // before they are measured.
        label->ensurePolished();
        const int pixels = fittingPixelSize(label, size.captured(1).toInt(), text);
        QString style = base;
        // Only the first font-size in the sheet is rewritten. Example: base "font-size:20px" and a
        // text fitting at 17 gives "font-size:17px".
        style.replace(size.capturedStart(1), size.capturedLength(1), QString::number(pixels));
        // A new style sheet costs a re-polish: only when the size changes.
        if (style != label->styleSheet())
            label->setStyleSheet(style);
        label->setProperty(kBaseStyle, base);
        label->setProperty(kFittedStyle, style);
    }
    label->setText(text);
}

}  // namespace tavrisk

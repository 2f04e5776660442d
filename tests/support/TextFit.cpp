/*
 * Finds text that a Qt window cannot show in full. clippedTexts walks the window and its visible
 * children in that same window, measures each label, button, combo box and spin box text with the
 * widget's font against the room its style gives the text, clipped to what its ancestors leave
 * visible, and adds one readable line per problem; it then reports each pair of text-showing
 * widgets whose rectangles overlap. paintedTextClipped makes the same measurement for text painted
 * by hand into a box. An empty list or string means everything fits.
 */
#include "TextFit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QWidget>

namespace tavrisk::test {
namespace {

// The part of the widget its ancestors let show, in its own coordinates.
QRect shownPart(const QWidget* w) {
    QRect shown = w->rect();
    // Each ancestor's rectangle is mapped into w's coordinates and intersected; the walk stops at
    // the first window, and a window itself is not clipped by any parent.
    for (const QWidget* p = w->parentWidget(); p && !w->isWindow(); p = p->parentWidget()) {
        shown &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    return shown;
}

// Room the text needs: its lines as the widget's font lays them out.
QSize textSize(const QWidget* w, const QString& text) {
    // Ampersands are removed because as mnemonic markers they are not drawn.
    const QString plain = QString(text).remove(QLatin1Char('&'));
    // The huge rectangle keeps boundingRect from wrapping, so the size follows only the text's own
    // line breaks.
    return QFontMetrics(w->font()).boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, plain).size();
}

QString describe(const QWidget* w, const QString& text, const QSize& need, const QRect& room) {
    return QStringLiteral("%1 %2 \"%3\": needs %4x%5, has %6x%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

void checkRoom(QStringList& out, const QWidget* w, const QString& text, QRect room) {
    if (text.isEmpty())
        return;
    room &= shownPart(w);
    const QSize need = textSize(w, text);
    // Glyphs are drawn from the font's ascent to its descent; the leading
    // below them may be cut.
    const QFontMetrics metrics(w->font());
    // The line count is estimated from the height: with line spacing 17, ascent 13 and descent 3,
    // a height of 34 gives 2 lines needing 32 pixels of ink.
    const int lines = qMax(1, need.height() / qMax(1, metrics.lineSpacing()));
    const QSize ink(need.width(), qMin(need.height(), lines * (metrics.ascent() + metrics.descent())));
    if (room.width() < ink.width() || room.height() < ink.height())
        out << describe(w, text, ink, room);
}

QRect buttonContents(const QAbstractButton* b, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    return b->style()->subElementRect(element, &option, b);
}

void checkLabel(QStringList& out, const QLabel* label) {
    // Rich text is skipped, as plain font metrics do not lay out its markup.
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
        return;
    const int margin = label->margin() + qMax(0, label->indent());
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label->wordWrap()) {
        // A wrapping label may be narrower than its text, so only its height is checked: the
        // height it needs at its current width against the height it has.
        const int need = label->heightForWidth(label->width());
        if (need > label->height())
            out << describe(label, label->text(), QSize(label->width(), need), label->rect());
        return;
    }
    checkRoom(out, label, label->text(), room);
}

void checkButton(QStringList& out, const QAbstractButton* b) {
    if (b->text().isEmpty())
        return;
    if (qobject_cast<const QCheckBox*>(b)) {
        checkRoom(out, b, b->text(), buttonContents(b, QStyle::SE_CheckBoxContents));
    } else if (qobject_cast<const QRadioButton*>(b)) {
        checkRoom(out, b, b->text(), buttonContents(b, QStyle::SE_RadioButtonContents));
    } else if (qobject_cast<const QPushButton*>(b)) {
        QRect room = buttonContents(b, QStyle::SE_PushButtonContents);
        // An icon takes its width plus 4 pixels from the left of the text's room.
        if (!b->icon().isNull())
            room.setLeft(room.left() + b->iconSize().width() + 4);
        checkRoom(out, b, b->text(), room);
    } else {
        // A tool button draws its text inside its frame.
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        checkRoom(out, b, b->text(), b->rect().adjusted(frame, 0, -frame, 0));
    }
}

void checkComboBox(QStringList& out, const QComboBox* box) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    // Every item, not only the current one, must fit the edit field, since any of them may be
    // selected.
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    for (int i = 0; i < box->count(); ++i)
        checkRoom(out, box, box->itemText(i), field);
}

// A spin box shows its value in its line edit: the value shown, and for a
// number box its widest value, must fit there.
void checkSpinBox(QStringList& out, const QAbstractSpinBox* box) {
    const auto* edit = box->findChild<const QLineEdit*>();
    if (!edit)
        return;
    QStringList texts{box->text()};
    if (auto* number = qobject_cast<const QSpinBox*>(box))
        texts << number->prefix() + QString::number(number->maximum()) + number->suffix();
    // The line edit keeps a small margin on each side of its text.
    const QRect room = QRect(edit->pos(), edit->size()).adjusted(2, 0, -2, 0) & shownPart(box);
    for (const QString& text : texts) {
        const QSize need = textSize(box, text);
        // The height need only reach the font's ascent, a looser test than checkRoom's.
        if (room.width() < need.width() || room.height() < QFontMetrics(box->font()).ascent())
            out << describe(box, text, need, room);
    }
}

bool showsText(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return !button->text().isEmpty();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

void checkOverlaps(QStringList& out, const QList<QWidget*>& texts) {
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j) {
            const QWidget* a = texts[i];
            const QWidget* b = texts[j];
            // A widget inside another text-showing widget is not reported as overlapping it.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // Rectangles are compared in window coordinates, so widgets under different parents
            // are compared correctly; each pair is tested once, as j starts after i.
            if (inWindow(a).intersects(inWindow(b)))
                out << QStringLiteral("%1 \"%2\" overlaps %3 \"%4\"")
                           .arg(a->objectName(), a->property("text").toString(), b->objectName(),
                                b->property("text").toString());
        }
}

}  // namespace

QStringList clippedTexts(QWidget* window) {
    QStringList out;
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    QList<QWidget*> texts;
    for (QWidget* w : all) {
        // Hidden widgets and widgets in other top-level windows, such as dialogs and popups, are
        // skipped.
        if (!w->isVisible() || w->window() != window)
            continue;
        // The line edit inside a spin box or combo box belongs to it.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(out, label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(out, button);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            checkComboBox(out, combo);
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            checkSpinBox(out, spin);
        // Each visible label or button with text, and every combo or spin box, joins the overlap
        // check whether or not its own text fit.
        if (showsText(w))
            texts << w;
    }
    checkOverlaps(out, texts);
    return out;
}

QString paintedTextClipped(const QString& what, const QFont& font, const QRect& box, int flags,
                           const QString& text) {
    // boundingRect with the same flags lays the text out inside box as painting would, so any part
    // reaching outside box would be clipped.
    const QRect need = QFontMetrics(font).boundingRect(box, flags, text);
    if (box.contains(need))
        return QString();
    return QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
        .arg(what, text)
        .arg(need.width())
        .arg(need.height())
        .arg(box.width())
        .arg(box.height());
}

}  // namespace tavrisk::test

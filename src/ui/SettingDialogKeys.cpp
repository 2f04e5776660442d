// Hotkey capture in the five fields of the hotkey page, and the frame-rate
// box's refill.  The fields never edit their own text: every key press is
// turned into a combination text here ("Ctrl + Alt + K"), and only the
// confirmation turns the texts back into key lists.
#include "ui/SettingDialog.h"

#include "ui/KeyTables.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace tavrisk {
namespace {

const QString kPlus = QStringLiteral(" + ");

bool isModifierKey(int key) { return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt; }

Qt::KeyboardModifier modifierOf(int key) {
    switch (key) {
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    default: return Qt::NoModifier;
    }
}

// "Ctrl + ", "Shift + ", "Alt + " for each of them held, in that order;
// `except` is left out (the key being pressed, or the one just released).
QString prefixOf(Qt::KeyboardModifiers held, int except) {
    QString prefix;
    const std::pair<int, const char*> order[] = {
        {Qt::Key_Control, "Ctrl"}, {Qt::Key_Shift, "Shift"}, {Qt::Key_Alt, "Alt"}};
    for (const auto& [key, name] : order) {
        if (key != except && (held & modifierOf(key)))
            prefix += QString::fromLatin1(name) + kPlus;
    }
    return prefix;
}

bool endsUnfinished(const QString& text) { return text.endsWith(QStringLiteral("+ ")); }

}  // namespace

void SettingDialog::loadKeys(const HotkeyLists& keys) {
    v.settings.keys = keys;
    const KeyList* lists[5] = {&keys.hotKey, &keys.stopKey, &keys.regKey, &keys.screen1Key, &keys.screen2Key};
    for (int i = 0; i < 5; ++i)
        rows[i].field->setText(formatKeyList(*lists[i], rows[i].defaultText));
}

void SettingDialog::connectHotkeyFields() {
    for (const HotkeyRow& row : rows) {
        QLineEdit* field = row.field;
        row.field->installEventFilter(this);
        // The caret stays at the end, where the next key lands.
        connect(field, &QLineEdit::cursorPositionChanged, this, [field](int, int now) {
            if (now != field->text().size())
                field->setCursorPosition(field->text().size());
        });
    }
}

const SettingDialog::HotkeyRow* SettingDialog::rowOf(QObject* field) const {
    for (const HotkeyRow& row : rows) {
        if (row.field == field)
            return &row;
    }
    return nullptr;
}

bool SettingDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frameRateComboBox)
        return frameRatePress(event);
    if (const HotkeyRow* row = rowOf(watched))
        return hotkeyEvent(*row, event);
    return QDialog::eventFilter(watched, event);
}

// Any left press shows the six standard rates again, so an odd stored rate
// (shown as an extra item) gives way to the list.
bool SettingDialog::frameRatePress(QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    fillFrameRates();
    frameRateComboBox->showPopup();
    return true;
}

bool SettingDialog::hotkeyEvent(const HotkeyRow& row, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        // The Windows build switches to a US layout here so that key names
        // match the keys; X reports key symbols, so there is nothing to switch.
        row.info->show();
        row.field->setCursorPosition(row.field->text().size());
        return false;
    case QEvent::FocusOut:
        row.info->hide();
        freshCapture = true;
        if (endsUnfinished(row.field->text()))
            row.field->setText(row.defaultText);
        return false;
    case QEvent::KeyPress:
        hotkeyPress(row, static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isModifierKey(key->key()))
            return false;
        hotkeyRelease(row, key);
        return true;
    }
    default:
        return false;
    }
}

void SettingDialog::hotkeyPress(const HotkeyRow& row, QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers held = event->modifiers();
    if (freshCapture) {
        keyPrefix = prefixOf(held, key);
        freshCapture = false;
    }
    const QMap<int, QString>& names = keyNameTable();
    const bool anyModifier = held & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QString text;
    if (isModifierKey(key)) {
        keyPrefix += modifierNameTable().value(key) + kPlus;
        text = keyPrefix;
    } else if (!event->text().isEmpty()) {
        if (!names.contains(key))
            text = row.defaultText;
        else
            text = (anyModifier ? keyPrefix : QStringLiteral("Ctrl + Alt + ")) + names.value(key);
    } else if (names.contains(key)) {
        text = (keyPrefix.isEmpty() ? QStringLiteral("Ctrl + Alt + ") : keyPrefix) + names.value(key);
    } else if (modifierNameTable().contains(key)) {
        text = keyPrefix + modifierNameTable().value(key);  // an F key alone is a combination
    } else {
        text = row.defaultText;
    }
    row.field->setText(text);
}

void SettingDialog::hotkeyRelease(const HotkeyRow& row, QKeyEvent* event) {
    if (endsUnfinished(row.field->text()))
        row.field->setText(row.defaultText);
    // The released key may still be reported as held by its own release.
    keyPrefix = prefixOf(event->modifiers(), event->key());
}

}  // namespace tavrisk

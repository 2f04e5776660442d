// Each table is built on first use (thread-safe static initialisation) and
// never changes afterwards.
#include "ui/KeyTables.h"

#include <QStringList>

namespace tavrisk {

namespace {

// Maps Qt key codes to the names shown for hotkeys: letters, digits, punctuation and a few named
// keys. Qt's codes for A to Z and 0 to 9 are their ASCII characters, so QChar(key) gives the name
// directly.
QMap<int, QString> buildKeyNames()
{
    QMap<int, QString> names;
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        names.insert(key, QString(QChar(key)));
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        names.insert(key, QString(QChar(key)));
    // A shifted symbol (US layout) is named after the key that produces it.
    const struct { int key; char name; } shared[] = {
        {Qt::Key_Exclam, '1'},      {Qt::Key_At, '2'},          {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},      {Qt::Key_Percent, '5'},     {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'},   {Qt::Key_Asterisk, '8'},    {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'},
        {Qt::Key_Comma, ','},       {Qt::Key_Less, ','},
        {Qt::Key_Period, '.'},      {Qt::Key_Greater, '.'},
        {Qt::Key_Slash, '/'},       {Qt::Key_Question, '/'},
        {Qt::Key_Backslash, '\\'},  {Qt::Key_Bar, '\\'},
        {Qt::Key_BracketLeft, '['}, {Qt::Key_BraceLeft, '['},
        {Qt::Key_BracketRight, ']'}, {Qt::Key_BraceRight, ']'},
        {Qt::Key_QuoteLeft, '`'},   {Qt::Key_AsciiTilde, '`'},
        {Qt::Key_Minus, '-'},       {Qt::Key_Underscore, '-'},
        {Qt::Key_Plus, '='},        {Qt::Key_Equal, '='},
        {Qt::Key_Semicolon, ';'},   {Qt::Key_Colon, ';'},
        {Qt::Key_Apostrophe, '\''}, {Qt::Key_QuoteDbl, '\''},
    };
    for (const auto& entry : shared)
        names.insert(entry.key, QString(QChar(entry.name)));
    // No name in either table contains '+', so the " + " separator never cuts a name apart.
    const struct { int key; const char* name; } named[] = {
        {Qt::Key_Insert, "Insert"},   {Qt::Key_Home, "Home"},     {Qt::Key_PageUp, "Page Up"},
        {Qt::Key_End, "End"},         {Qt::Key_PageDown, "Page Down"},
        {Qt::Key_Up, "Up"},           {Qt::Key_Down, "Down"},     {Qt::Key_Left, "Left"},
        {Qt::Key_Right, "Right"},     {Qt::Key_NumLock, "Num Lock"},
        {Qt::Key_ScrollLock, "Scroll Lock"}, {Qt::Key_CapsLock, "Caps Lock"},
    };
    for (const auto& entry : named)
        names.insert(entry.key, QString::fromLatin1(entry.name));
    return names;
}

// Despite the name, this table also holds F1 to F20; Qt's function key codes are consecutive from
// Key_F1, so Key_F1 + n - 1 is Fn.
QMap<int, QString> buildModifierNames()
{
    QMap<int, QString> names;
    for (int n = 1; n <= 20; ++n)
        names.insert(Qt::Key_F1 + n - 1, QStringLiteral("F%1").arg(n));
    names.insert(Qt::Key_Control, QStringLiteral("Ctrl"));
    names.insert(Qt::Key_Shift, QStringLiteral("Shift"));
    names.insert(Qt::Key_Alt, QStringLiteral("Alt"));
    return names;
}

// The lowest key code carrying `name`, or -1.  QMap iterates in key order,
// so the first match is the lowest.
int lowestKeyNamed(const QMap<int, QString>& table, const QString& name)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return -1;
}

}  // namespace

// Both tables are built once on first call and handed out by reference.
const QMap<int, QString>& keyNameTable()
{
    static const QMap<int, QString> table = buildKeyNames();
    return table;
}

const QMap<int, QString>& modifierNameTable()
{
    static const QMap<int, QString> table = buildModifierNames();
    return table;
}

// Each key is looked up among modifiers and function keys first, then among the others; a single
// unnamed key makes the whole result `defaultText`, never a partial name list.
QString formatKeyList(const QList<int>& keys, const QString& defaultText)
{
    QStringList parts;
    for (int key : keys) {
        QString name = modifierNameTable().value(key);
        if (name.isEmpty())
            name = keyNameTable().value(key);
        if (name.isEmpty())
            return defaultText;
        parts << name;
    }
    return parts.join(QStringLiteral(" + "));
}

// The reverse of formatKeyList: "Ctrl + Alt + X" splits into three parts that read back as
// Control, Alt and X, spaces being trimmed.
QList<int> parseKeyText(const QString& text)
{
    QList<int> keys;
    for (const QString& raw : text.split(QLatin1Char('+'))) {
        const QString part = raw.trimmed();
        int key = lowestKeyNamed(modifierNameTable(), part);
        if (key < 0)
            key = lowestKeyNamed(keyNameTable(), part);
        // Any part without a name throws the whole text away for Ctrl + Alt + X, not just that
        // part.
        if (key < 0)
            return {Qt::Key_Control, Qt::Key_Alt, Qt::Key_X};
        keys << key;
    }
    return keys;
}

}  // namespace tavrisk

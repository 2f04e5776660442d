// The key names the settings dialog shows and reads back, and the pairs of
// keys that share one name.
#include "platform/KeySymbolTable.h"
#include "ui/KeyTables.h"

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

constexpr int Ctrl = Qt::Key_Control;  // 16777249
constexpr int Alt = Qt::Key_Alt;       // 16777251
constexpr int Shift = Qt::Key_Shift;   // 16777248

TEST(KeyTables, TablesHoldEveryNamedKeyOnce)
{
    EXPECT_EQ(keyNameTable().size(), 80);
    EXPECT_EQ(modifierNameTable().size(), 23);
    for (int key : modifierNameTable().keys())
        EXPECT_FALSE(keyNameTable().contains(key)) << key;
}

struct FormatCase {
    QList<int> keys;
    QString text;
};

TEST(KeyTables, FormatKeyList)
{
    const QString fallback = QStringLiteral("Ctrl + Alt + X (default)");
    const FormatCase cases[] = {
        {{Ctrl, Alt, Qt::Key_X}, "Ctrl + Alt + X"},
        {{Alt, Ctrl, Qt::Key_X}, "Alt + Ctrl + X"},  // list order, not sorted
        {{Ctrl, Shift, Qt::Key_F12}, "Ctrl + Shift + F12"},
        {{Ctrl, Alt, Qt::Key_Exclam}, "Ctrl + Alt + 1"},
        {{Ctrl, Alt, Qt::Key_1}, "Ctrl + Alt + 1"},
        {{Ctrl, Alt, Qt::Key_Plus}, "Ctrl + Alt + ="},
        {{Ctrl, Alt, Qt::Key_QuoteDbl}, "Ctrl + Alt + '"},
        {{Ctrl, Alt, Qt::Key_AsciiTilde}, "Ctrl + Alt + `"},
        {{Ctrl, Alt, Qt::Key_Bar}, "Ctrl + Alt + \\"},
        {{Ctrl, Alt, Qt::Key_PageDown}, "Ctrl + Alt + Page Down"},
        {{Shift, Qt::Key_ScrollLock}, "Shift + Scroll Lock"},
        {{Qt::Key_F20}, "F20"},
        {{Ctrl, Alt, Qt::Key_F21}, fallback},    // beyond the named F keys
        {{Ctrl, Alt, Qt::Key_Print}, fallback},  // no name at all
        {{Ctrl, Alt, 'a'}, fallback},            // lower case is not a Qt key code
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatKeyList(c.keys, fallback), c.text) << c.text.toStdString();
}

struct ParseCase {
    QString text;
    QList<int> keys;
};

TEST(KeyTables, ParseKeyText)
{
    const QList<int> ctrlAltX = {Ctrl, Alt, Qt::Key_X};
    const ParseCase cases[] = {
        {"Ctrl + Alt + 1", {16777249, 16777251, 33}},
        {"Ctrl + Alt + X", {16777249, 16777251, 88}},
        {"Ctrl+Alt+T", {Ctrl, Alt, Qt::Key_T}},
        {"  Shift +F3 ", {Shift, Qt::Key_F3}},
        {"Ctrl + Alt + =", {Ctrl, Alt, Qt::Key_Plus}},
        {"Ctrl + Alt + 0", {Ctrl, Alt, Qt::Key_ParenRight}},  // 41 is below '0' (48)
        {"Ctrl + Alt + 8", {Ctrl, Alt, Qt::Key_Asterisk}},
        {"Ctrl + Alt + 6", {Ctrl, Alt, Qt::Key_6}},  // caret (94) lies above '6'
        {"Ctrl + Alt + [", {Ctrl, Alt, Qt::Key_BracketLeft}},
        {"Ctrl + Alt + Page Up", {Ctrl, Alt, Qt::Key_PageUp}},
        {"Ctrl + Alt + Print", ctrlAltX},
        {"Ctrl + Alt + x", ctrlAltX},  // names are matched exactly
        {"Ctrl + Alt + ", ctrlAltX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseKeyText(c.text), c.keys) << c.text.toStdString();
}

// Every named key survives a trip through the dialog's text: the text is the
// same, and the key read back is the lowest code of its name.
TEST(KeyTables, EveryNameReadsBackAsTheLowestKeyOfThatName)
{
    const auto& names = keyNameTable();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString text = formatKeyList({Ctrl, it.key()}, QString());
        const QList<int> back = parseKeyText(text);
        ASSERT_EQ(back.size(), 2) << text.toStdString();
        EXPECT_EQ(formatKeyList(back, QString()), text);
        EXPECT_LE(back[1], it.key()) << text.toStdString();
        EXPECT_EQ(names.key(it.value()), back[1]) << text.toStdString();
    }
}

// Every key the settings dialog can name can be registered, and keys that
// share a name share the physical key.
TEST(KeyTables, EveryNamedKeyHasAKeyToClaim)
{
    const auto& symbols = keySymbolTable();
    EXPECT_EQ(symbols.size(), 127);
    for (const auto* table : {&keyNameTable(), &modifierNameTable()}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            EXPECT_TRUE(symbols.contains(it.key())) << it.value().toStdString();
            const int lowest = table->key(it.value());
            EXPECT_EQ(symbols.value(it.key()), symbols.value(lowest)) << it.value().toStdString();
        }
    }
}

}  // namespace
}  // namespace tavrisk

// X keysyms of the keys a hotkey may use.  Letters map to their lower-case
// keysym, the symbol the key gives without Shift.
#include "platform/KeySymbolTable.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace tavrisk {

namespace {

// Builds the map from Qt key code to X keysym: first the listed pairs, then the digit, letter and
// function-key ranges filled by offset. Several Qt keys share one keysym, so the map cannot be
// inverted. For example, Key_Plus and Key_Equal both give XK_equal.
QMap<int, unsigned long> buildKeySymbols()
{
    QMap<int, unsigned long> table;
    const struct { int key; unsigned long symbol; } keys[] = {
        {Qt::Key_Left, XK_Left},           {Qt::Key_Up, XK_Up},
        {Qt::Key_Right, XK_Right},         {Qt::Key_Down, XK_Down},
        {Qt::Key_Backspace, XK_BackSpace}, {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Clear, XK_Clear},         {Qt::Key_Return, XK_Return},
        {Qt::Key_Enter, XK_KP_Enter},      // X gives Qt's Enter for the keypad key only
        {Qt::Key_Shift, XK_Shift_L},       {Qt::Key_Control, XK_Control_L},
        {Qt::Key_Alt, XK_Alt_L},           {Qt::Key_Pause, XK_Pause},
        {Qt::Key_CapsLock, XK_Caps_Lock},  {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Space, XK_space},         {Qt::Key_PageUp, XK_Prior},
        {Qt::Key_PageDown, XK_Next},       {Qt::Key_End, XK_End},
        {Qt::Key_Home, XK_Home},           {Qt::Key_Select, XK_Select},
        {Qt::Key_Print, XK_Print},         {Qt::Key_Execute, XK_Execute},
        {Qt::Key_Printer, XK_Print},       // the print-screen key is X's only print key
        {Qt::Key_Insert, XK_Insert},       {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Help, XK_Help},
        {Qt::Key_multiply, XK_KP_Multiply},
        {Qt::Key_NumLock, XK_Num_Lock},    {Qt::Key_ScrollLock, XK_Scroll_Lock},
        {Qt::Key_VolumeDown, XF86XK_AudioLowerVolume},
        {Qt::Key_VolumeUp, XF86XK_AudioRaiseVolume},
        {Qt::Key_VolumeMute, XF86XK_AudioMute},
        {Qt::Key_MediaStop, XF86XK_AudioStop},
        {Qt::Key_MediaPlay, XF86XK_AudioPlay},
        // Symbols shifted from the digits on a US layout, each to its digit's key.
        {Qt::Key_ParenRight, XK_0}, {Qt::Key_Exclam, XK_1},      {Qt::Key_At, XK_2},
        {Qt::Key_NumberSign, XK_3}, {Qt::Key_Dollar, XK_4},      {Qt::Key_Percent, XK_5},
        {Qt::Key_AsciiCircum, XK_6}, {Qt::Key_Ampersand, XK_7},  {Qt::Key_Asterisk, XK_8},
        {Qt::Key_ParenLeft, XK_9},
        // Punctuation keys, each with its shifted symbol.
        {Qt::Key_Plus, XK_equal},           {Qt::Key_Equal, XK_equal},
        {Qt::Key_Minus, XK_minus},          {Qt::Key_Underscore, XK_minus},
        {Qt::Key_Semicolon, XK_semicolon},  {Qt::Key_Colon, XK_semicolon},
        {Qt::Key_Comma, XK_comma},          {Qt::Key_Less, XK_comma},
        {Qt::Key_Period, XK_period},        {Qt::Key_Greater, XK_period},
        {Qt::Key_Slash, XK_slash},          {Qt::Key_Question, XK_slash},
        {Qt::Key_BracketLeft, XK_bracketleft},   {Qt::Key_BraceLeft, XK_bracketleft},
        {Qt::Key_BracketRight, XK_bracketright}, {Qt::Key_BraceRight, XK_bracketright},
        {Qt::Key_Backslash, XK_backslash},  {Qt::Key_Bar, XK_backslash},
        {Qt::Key_Apostrophe, XK_apostrophe}, {Qt::Key_QuoteDbl, XK_apostrophe},
        {Qt::Key_QuoteLeft, XK_grave},      {Qt::Key_AsciiTilde, XK_grave},
    };
    // Each listed pair is inserted as written; the loops below add only the contiguous ranges.
    for (const auto& entry : keys)
        table.insert(entry.key, entry.symbol);
    // Key_0..Key_9 and XK_0..XK_9 are both contiguous ASCII ranges, so digit 7 maps Key_0 + 7 to
    // XK_0 + 7.
    for (int digit = 0; digit <= 9; ++digit)
        table.insert(Qt::Key_0 + digit, XK_0 + digit);
    // Qt letter codes are the upper-case ASCII values, while the keysyms used start at lower-case
    // XK_a. So letter 2 maps Key_A + 2 (C) to XK_a + 2 (c).
    for (int letter = 0; letter < 26; ++letter)
        table.insert(Qt::Key_A + letter, XK_a + letter);
    // F1 through F24 are contiguous in both enumerations; n = 11 maps Key_F12 to XK_F12.
    for (int n = 0; n < 24; ++n)
        table.insert(Qt::Key_F1 + n, XK_F1 + n);
    return table;
}

}  // namespace

const QMap<int, unsigned long>& keySymbolTable()
{
    // The function-local static is built on the first call, once even under concurrent first
    // calls, and every caller then gets a reference to that same map.
    static const QMap<int, unsigned long> table = buildKeySymbols();
    return table;
}

}  // namespace tavrisk

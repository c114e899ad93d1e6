/*
 * Converts key combinations to and from their German display text and sorts out combinations the
 * settings must refuse. KeyName and ShortCutToText build text from the named-key table, F1 to F12
 * and Latin-1 character keys, with modifier prefixes in the fixed order of kPrefixes.
 * TextToShortCut parses the same forms back, so written text reads back to the same key; keypad
 * Enter comes back as Return. IsTypingKey and IsReservedShortcut decide which combinations may
 * never be grabbed for the whole desktop.
 */
#include "tr_shortcut.h"

#include <algorithm>
#include <iterator>

namespace {

struct TNamedKey {
    Qt::Key Key;
    const char* Name;
};

// The named keys besides letters, digits, characters and F1-F12.
constexpr TNamedKey kNamedKeys[] = {
    {Qt::Key_Backspace, "Rück"}, {Qt::Key_Tab, "Tab"},      {Qt::Key_Return, "Eingabe"},
    {Qt::Key_Escape, "Esc"},     {Qt::Key_Space, "Leer"},   {Qt::Key_PageUp, "BildAuf"},
    {Qt::Key_PageDown, "BildAb"}, {Qt::Key_End, "Ende"},    {Qt::Key_Home, "Pos1"},
    {Qt::Key_Left, "Links"},     {Qt::Key_Up, "Oben"},      {Qt::Key_Right, "Rechts"},
    {Qt::Key_Down, "Unten"},     {Qt::Key_Insert, "Einfg"}, {Qt::Key_Delete, "Entf"},
};

struct TPrefix {
    Qt::KeyboardModifier Modifier;
    const char* Text;
};
constexpr TPrefix kPrefixes[] = {
    {Qt::ShiftModifier, "Umsch+"},
    {Qt::ControlModifier, "Strg+"},
    {Qt::AltModifier, "Alt+"},
};

// A printable Latin-1 character key (Qt's code is the upper-case character).
bool IsCharacterKey(int key) {
    // The first range is printable ASCII without the space key, which has the name "Leer" instead.
    // The second is the upper Latin-1 range from 0xa1, minus two code points.
    return (key > 0x20 && key < 0x7f) || (key >= 0xa1 && key <= 0xff && key != 0xd7 && key != 0xf7);
}

} // namespace

QString KeyName(Qt::Key key) {
    // Enter is folded into Return, so the keypad key also gets the name "Eingabe".
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    for (const TNamedKey& named : kNamedKeys)
        if (named.Key == key)
            return QString::fromUtf8(named.Name);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // A character key turns into its upper-case text, so Qt::Key_K gives "K".
    if (IsCharacterKey(key))
        return QString(QChar(key)).toUpper();
    return {};
}

QString ShortCutToText(QKeyCombination shortcut) {
    const QString name = KeyName(shortcut.key());
    if (name.isEmpty())
        return {};
    QString text;
    // Prefixes always come out as Shift, Ctrl, Alt, whatever order they were pressed in.
    // Ctrl+Alt+Shift+P gives "Umsch+Strg+Alt+P", and Meta is left out.
    for (const TPrefix& prefix : kPrefixes)
        if (shortcut.keyboardModifiers() & prefix.Modifier)
            text += QLatin1String(prefix.Text);
    return text + name;
}

QKeyCombination TextToShortCut(const QString& text) {
    Qt::KeyboardModifiers modifiers;
    QString rest = text.trimmed();
    // A key name may itself be "+", so a prefix counts only with something behind it.
    for (bool found = true; found;) {
        found = false;
        for (const TPrefix& prefix : kPrefixes) {
            const QLatin1String p(prefix.Text);
            // The outer loop repeats until no prefix matches, so prefixes in any order or repeated
            // are accepted. "alt+strg+k" gives Ctrl|Alt with K, and "Strg++" gives Ctrl with "+".
            // "Strg+" on its own keeps its text, matches no key and gives key 0.
            if (rest.size() > p.size() && rest.startsWith(p, Qt::CaseInsensitive)) {
                modifiers |= prefix.Modifier;
                rest = rest.mid(p.size());
                found = true;
            }
        }
    }
    if (rest.isEmpty())
        return QKeyCombination(Qt::Key(0));
    for (const TNamedKey& named : kNamedKeys)
        if (rest.compare(QString::fromUtf8(named.Name), Qt::CaseInsensitive) == 0)
            return QKeyCombination(modifiers, named.Key);
    // Only "F" followed by one or two digits counts as a function key. "F12" gives Key_F12, while
    // "F13" and "F+1" fall through and give key 0. A lone "F" is the letter key.
    if (rest.size() >= 2 && rest.size() <= 3 && rest.at(0).toUpper() == u'F') {
        bool ok = false;
        const int number = rest.mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 12 && !rest.at(1).isSpace() && rest.at(1) != u'+')
            return QKeyCombination(modifiers, Qt::Key(Qt::Key_F1 + number - 1));
    }
    if (rest.size() == 1) {
        // A single character is upper-cased first, so "k" and "K" both give Key_K.
        const int key = rest.at(0).toUpper().unicode();
        if (IsCharacterKey(key))
            return QKeyCombination(modifiers, Qt::Key(key));
    }
    return QKeyCombination(Qt::Key(0));
}

bool IsTypingKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Ctrl or Alt makes any key a non-typing key. Shift alone does not, so Shift+A still counts as
    // typing and is refused.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Space, Tab and Enter type as well: grabbed alone they would take those
    // keys away from every other program.
    return IsCharacterKey(key) || key == Qt::Key_Space || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
           key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool IsReservedShortcut(QKeyCombination combination) {
    // Keypad, Meta and other flags are masked off before comparing. Each check then compares the
    // exact set, so Ctrl+C is reserved but Ctrl+Shift+C is not.
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & kShortcutModifiers;
    const Qt::Key key = combination.key();
    if (modifiers == Qt::ControlModifier) {
        constexpr Qt::Key kEditing[] = {Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_Z, Qt::Key_Y,
                                        Qt::Key_A, Qt::Key_S, Qt::Key_F, Qt::Key_P, Qt::Key_N,
                                        Qt::Key_O, Qt::Key_W, Qt::Key_Q, Qt::Key_Insert};
        return std::find(std::begin(kEditing), std::end(kEditing), key) != std::end(kEditing);
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return key == Qt::Key_V;
    if (modifiers == Qt::ShiftModifier)
        return key == Qt::Key_Insert;
    if (modifiers == Qt::AltModifier)
        return key == Qt::Key_F4 || key == Qt::Key_Tab;
    return false;
}

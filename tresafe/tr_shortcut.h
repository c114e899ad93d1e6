// Key combinations as the user interface names them: the modifiers "Umsch+",
// "Strg+" and "Alt+" in this order, then the key's German name. The settings
// store shortcuts in this form and the global shortcut keys read it back.
#pragma once

#include <QKeyCombination>
#include <QString>

// Modifiers that take part in a shortcut; others (keypad, Meta, AltGr) are dropped.
inline constexpr Qt::KeyboardModifiers kShortcutModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The key's German name ("Einfg", "F9", "K", "#"), empty for a key without one.
QString KeyName(Qt::Key key);

// Display text of a combination; empty when the key has no name.
QString ShortCutToText(QKeyCombination shortcut);

// The combination a text names. Prefixes and names compare without regard to
// case; a text that names no key gives key 0 (Qt::Key(0)).
QKeyCombination TextToShortCut(const QString& text);

// Keys that type text (letters, digits, punctuation, the number pad's digits
// and signs, Space, Tab, Enter): without Ctrl or Alt they never become a shortcut.
bool IsTypingKey(Qt::Key key, Qt::KeyboardModifiers modifiers);

// Combinations other programs need for editing and window handling (copy,
// paste, undo, save, close, switching windows ...): grabbed for the whole
// desktop they would stop working everywhere else, so none may become one of
// ours.
bool IsReservedShortcut(QKeyCombination combination);

// Which keys paste into a window, by the program it belongs to. Editors and
// browsers take Ctrl+V; terminals give Ctrl+V to the program running in them
// (a shell prints "^V", xterm inserts a control character), so they paste with
// keys of their own. Some of them paste only the primary selection.
#pragma once

#include <QByteArrayView>

enum class TPasteKeys {
    CtrlV,       // the clipboard, everywhere but in terminals
    CtrlShiftV,  // the clipboard, in most terminals of today
    ShiftInsert, // the primary selection: xterm and its relatives
};

// The paste keys of a window whose WM_CLASS holds these two names (either may
// be empty); case does not matter.
TPasteKeys PasteKeysOfWindowClass(QByteArrayView instance, QByteArrayView className);

// The keys paste the primary selection, not the clipboard.
inline bool PastesPrimary(TPasteKeys keys) {
    return keys == TPasteKeys::ShiftInsert;
}

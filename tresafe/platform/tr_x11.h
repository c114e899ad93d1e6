// The X11 keyboard as the global shortcut keys and the paste see it: Qt's own
// connection and display, the key symbol table (refreshed when the keyboard
// mapping changes) and the masks of the Alt and Num Lock modifiers.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

struct xcb_connection_t;
struct _XCBKeySymbols;
typedef struct _XDisplay Display;

class TX11Keyboard {
public:
    // Null when the program does not run on X11.
    static TX11Keyboard* Instance();

    xcb_connection_t* Connection() const { return FConnection; }
    Display* XDisplay() const { return FDisplay; }
    quint32 Root() const { return FRoot; }
    // The client part of a window id: windows of one client share it.
    quint32 ClientOf(quint32 window) const { return window & ~FResourceMask; }

    // The first key code that yields the key symbol, 0 when none does.
    quint8 KeyCode(quint32 keysym) const;
    // The key symbol of a key code without modifiers.
    quint32 PlainKeySym(quint8 keycode) const;
    quint16 AltMask() const { return FAltMask; }
    quint16 NumLockMask() const { return FNumLockMask; }
    // Key codes bound to any modifier.
    const QList<quint8>& ModifierKeyCodes() const { return FModifierKeyCodes; }
    // Key codes that are down now.
    QList<quint8> PressedKeys() const;

    // The two names of WM_CLASS (instance, class) of the program's window
    // that holds the window: the window itself or the nearest ancestor with
    // the property, else (for a window manager's frame) the first descendant
    // with it. Empty when none has it.
    QByteArrayList WindowClass(quint32 window) const;

    // The XTest extension is there, so keys can be sent to other programs.
    bool HasXTest() const { return FHasXTest; }

    // Reads the modifier mapping and the key symbols again (after a MappingNotify).
    void Refresh(const void* mappingNotify = nullptr);

private:
    TX11Keyboard(xcb_connection_t* connection, Display* display);
    void ReadModifiers();

    xcb_connection_t* FConnection;
    Display* FDisplay;
    _XCBKeySymbols* FSymbols = nullptr;
    quint32 FRoot = 0;
    quint32 FResourceMask = 0;
    quint16 FAltMask = 0;
    quint16 FNumLockMask = 0;
    QList<quint8> FModifierKeyCodes;
    bool FHasXTest = false;
};

/*
 * Implements THotKeyGrabs on the X connection that TX11Keyboard provides. Grab turns a Qt
 * combination into a key code and an X modifier mask, grabs it on the root window once for each
 * Caps Lock and Num Lock state, and keeps it in FGrabs under the caller's identifier. The native
 * event filter installed by the constructor watches that same connection. A key press that matches
 * a stored grab is consumed and reported through Activated on a later turn of the event loop, and
 * a keyboard mapping change grabs everything again. Release and the destructor ungrab and flush.
 */
#include "tr_hotkeys.h"

#include "tr_x11.h"

#include <QChar>
#include <QCoreApplication>
#include <QTimer>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The lock states under which a combination must still fire.
QList<quint16> LockVariants(const TX11Keyboard& keyboard) {
    // Example: with Num Lock on Mod2 the list is {0, Lock, Mod2, Lock|Mod2}. When NumLockMask is 0
    // it holds duplicates, which callers skip through their done lists.
    const quint16 caps = XCB_MOD_MASK_LOCK;
    const quint16 num = keyboard.NumLockMask();
    return {0, caps, num, quint16(caps | num)};
}

} // namespace

THotKeyGrabs::THotKeyGrabs(QObject* parent) : QObject(parent) {
    // Without an application object no native events arrive, so no grab can ever fire.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

THotKeyGrabs::~THotKeyGrabs() {
    // Ungrab requests are only queued, so the flush below sends them before the connection may go
    // away.
    for (const TGrab& grab : std::as_const(FGrabs))
        UngrabKey(grab);
    if (TX11Keyboard* keyboard = TX11Keyboard::Instance())
        xcb_flush(keyboard->Connection());
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QString THotKeyGrabs::UnavailableReason() {
    const TX11Keyboard* keyboard = TX11Keyboard::Instance();
    if (!keyboard)
        return QStringLiteral("Systemweite Tastenkombinationen gibt es nur in einer X11-Sitzung; "
                              "in dieser Sitzung wirken sie nicht.");
    // The missing X11 session is reported before a missing XTest, since XTest can only be asked
    // about on X11.
    if (!keyboard->HasXTest())
        return QStringLiteral("Der X-Server bietet kein XTest an; systemweite Tastenkombinationen "
                              "wirken in dieser Sitzung nicht.");
    return {};
}

quint32 THotKeyGrabs::AtomOf(const char* name) {
    const TX11Keyboard* keyboard = TX11Keyboard::Instance();
    if (!keyboard)
        return 0;
    xcb_connection_t* connection = keyboard->Connection();
    // Creates the atom when it does not exist yet (only_if_exists 0) and blocks until the server
    // replies. The reply is malloc'ed by xcb and is released with free.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    if (!reply)
        return 0;
    const quint32 atom = reply->atom;
    std::free(reply);
    return atom;
}

quint32 THotKeyGrabs::KeySymOf(Qt::Key key) {
    // F1 to F12 run in the same order in both numberings: Qt::Key_F5 gives XK_F1 + 4, which is
    // XK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return XK_Return;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    default: break;
    }
    // Latin-1 characters are their own key symbols; letters in lower case.
    if (key > 0x20 && key <= 0xff)
        return QChar(key).toLower().unicode();
    return 0;
}

bool THotKeyGrabs::Grab(quint32 id, QKeyCombination combination) {
    // Releasing first means that a failed new grab leaves the identifier with no grab at all; the
    // identifier 0 is never stored.
    Release(id);
    const TX11Keyboard* keyboard = TX11Keyboard::Instance();
    if (!keyboard || id == 0)
        return false;
    TGrab grab;
    grab.Combination = combination;
    if (!GrabKey(grab))
        return false;
    FGrabs.insert(id, grab);
    return true;
}

bool THotKeyGrabs::GrabKey(TGrab& grab) {
    const TX11Keyboard& keyboard = *TX11Keyboard::Instance();
    const quint32 keysym = KeySymOf(grab.Combination.key());
    // The code is 0 when no key of the current layout produces the symbol.
    grab.KeyCode = keysym ? keyboard.KeyCode(keysym) : 0;
    if (grab.KeyCode == 0)
        return false;
    const Qt::KeyboardModifiers modifiers = grab.Combination.keyboardModifiers();
    grab.Modifiers = 0;
    if (modifiers & Qt::ShiftModifier)
        grab.Modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        grab.Modifiers |= XCB_MOD_MASK_CONTROL;
    // Only Shift, Control and Alt are turned into X modifiers. Alt's mask comes from the keyboard
    // because the modifier bit Alt sits on differs between setups.
    if (modifiers & Qt::AltModifier)
        grab.Modifiers |= keyboard.AltMask();

    // Every variant is checked: a second grab of a combination another client
    // holds fails with BadAccess, and then none of it is kept.
    xcb_connection_t* connection = keyboard.Connection();
    // Holds the variants grabbed so far; it serves both to skip duplicate variants and to undo
    // them on failure.
    QList<quint16> done;
    for (const quint16 variant : LockVariants(keyboard)) {
        if (done.contains(variant))
            continue;
        // The checked request waits for the server's answer, so an error is known before the next
        // variant is tried.
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, keyboard.Root(), grab.Modifiers | variant,
                                             grab.KeyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::free(error);
            // Earlier variants are ungrabbed again, so a failed Grab leaves nothing held.
            for (const quint16 undo : done)
                xcb_ungrab_key(connection, grab.KeyCode, keyboard.Root(), grab.Modifiers | undo);
            xcb_flush(connection);
            return false;
        }
        done.append(variant);
    }
    return true;
}

void THotKeyGrabs::UngrabKey(const TGrab& grab) {
    const TX11Keyboard* keyboard = TX11Keyboard::Instance();
    if (!keyboard)
        return;
    QList<quint16> done;
    // The same variant list as GrabKey, with the same duplicate skipping, so each grab made there
    // is released here.
    for (const quint16 variant : LockVariants(*keyboard)) {
        if (done.contains(variant))
            continue;
        xcb_ungrab_key(keyboard->Connection(), grab.KeyCode, keyboard->Root(), grab.Modifiers | variant);
        done.append(variant);
    }
}

void THotKeyGrabs::Release(quint32 id) {
    const auto found = FGrabs.find(id);
    if (found == FGrabs.end())
        return;
    UngrabKey(*found);
    FGrabs.erase(found);
    // Flushed at once, so the key is free for other programs without waiting for the next request.
    if (TX11Keyboard* keyboard = TX11Keyboard::Instance())
        xcb_flush(keyboard->Connection());
}

quint8 THotKeyGrabs::KeyCodeOf(quint32 id) const {
    const auto found = FGrabs.constFind(id);
    return found == FGrabs.constEnd() ? 0 : found->KeyCode;
}

bool THotKeyGrabs::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Returns before any cast for non-xcb events or when nothing is grabbed.
    if (FGrabs.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit marks events sent through SendEvent; masking it treats them like real ones.
    const int type = event->response_type & ~0x80;
    TX11Keyboard* keyboard = TX11Keyboard::Instance();
    if (!keyboard)
        return false;
    if (type == XCB_MAPPING_NOTIFY) {
        // Key codes may have moved: grab everything again with the new table.
        keyboard->Refresh(event);
        for (TGrab& grab : FGrabs)
            UngrabKey(grab);
        // Grabs that no longer succeed are dropped, so IsGrabbed becomes false for them.
        for (auto it = FGrabs.begin(); it != FGrabs.end();) {
            if (GrabKey(*it))
                ++it;
            else
                it = FGrabs.erase(it);
        }
        xcb_flush(keyboard->Connection());
        // Returns false so that Qt also sees the mapping change.
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Only these bits are compared, so Lock and Num Lock do not matter. Example: Ctrl+Alt+F5 with
    // Caps Lock on has state Control|Mod1|Lock, which is masked to Control|Mod1 and equals the
    // grab's Modifiers.
    const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | keyboard->AltMask();
    for (auto it = FGrabs.cbegin(); it != FGrabs.cend(); ++it) {
        if (it->KeyCode == press->detail && (press->state & relevant) == it->Modifiers) {
            // The work runs after the event has been handled.
            const quint32 id = it.key();
            // Returning true consumes the press, so Qt does not deliver it to a window as well.
            QTimer::singleShot(0, this, [this, id] { emit Activated(id); });
            return true;
        }
    }
    return false;
}

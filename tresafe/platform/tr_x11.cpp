/*
 * Gives the program a single keyboard object over the X11 connection Qt already opened. It maps
 * key symbols to key codes, finds which modifier bits hold Alt and Num Lock, lists the keys held
 * down now and finds the WM_CLASS of a window's program. The constructor reads the server setup
 * (root window, resource id mask), allocates the xcb key symbol table, probes XTest and then reads
 * the modifier mapping. ReadModifiers looks keys up through that table, so Refresh renews the
 * table first and the masks after it whenever the keyboard mapping changes. Every xcb reply is
 * heap memory that the code releases with free.
 */
#include "tr_x11.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

TX11Keyboard* TX11Keyboard::Instance() {
    // The lambda runs once: when Qt is not on X11 the null pointer is kept as well, so every later
    // call returns null without trying again.
    static std::unique_ptr<TX11Keyboard> instance = []() -> std::unique_ptr<TX11Keyboard> {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection() || !x11->display())
            return nullptr;
        return std::unique_ptr<TX11Keyboard>(new TX11Keyboard(x11->connection(), x11->display()));
    }();
    return instance.get();
}

TX11Keyboard::TX11Keyboard(xcb_connection_t* connection, Display* display)
    : FConnection(connection), FDisplay(display) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    FResourceMask = setup->resource_id_mask;
    // Takes the root window of the first screen that the setup lists.
    FRoot = xcb_setup_roots_iterator(setup).data->root;
    FSymbols = xcb_key_symbols_alloc(connection);
    int event = 0, error = 0, major = 0, minor = 0;
    // A non-zero result means the extension is there; the event base, error base and version are
    // read but not kept.
    FHasXTest = XTestQueryExtension(display, &event, &error, &major, &minor);
    // Runs after FSymbols exists, because ReadModifiers finds the Alt and Num Lock key codes
    // through the symbol table.
    ReadModifiers();
}

void TX11Keyboard::Refresh(const void* mappingNotify) {
    if (mappingNotify) {
        // xcb_refresh_keyboard_mapping takes a non-const event pointer, hence the cast; the
        // library updates its table from the event itself.
        auto* event = const_cast<xcb_mapping_notify_event_t*>(static_cast<const xcb_mapping_notify_event_t*>(mappingNotify));
        xcb_refresh_keyboard_mapping(FSymbols, event);
    } else {
        // Without an event the whole table is dropped and allocated again, so every key symbol is
        // read anew.
        xcb_key_symbols_free(FSymbols);
        FSymbols = xcb_key_symbols_alloc(FConnection);
    }
    // The masks are read after the table is renewed, since Alt and Num Lock may now sit on other
    // key codes.
    ReadModifiers();
}

void TX11Keyboard::ReadModifiers() {
    FAltMask = 0;
    FNumLockMask = 0;
    FModifierKeyCodes.clear();
    // Only the left Alt key decides the Alt mask. If no key code yields XK_Alt_L, alt is 0, which
    // the loop skips, so it never matches and the fallback below applies.
    const xcb_keycode_t alt = KeyCode(XK_Alt_L);
    const xcb_keycode_t numLock = KeyCode(XK_Num_Lock);
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(FConnection, xcb_get_modifier_mapping(FConnection), nullptr);
    if (!reply)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    // The reply holds eight rows (Shift, Lock, Control, Mod1 to Mod5) of keycodes_per_modifier
    // entries each; with 4 per row, row 3 (Mod1) starts at entry 12, and a match there sets bit 1
    // << 3 = 0x8.
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // A zero entry is an unused slot in the row.
            if (code == 0)
                continue;
            // A key code bound to two modifiers is appended once per row, so the list can hold it
            // twice.
            FModifierKeyCodes.append(code);
            if (code == alt)
                FAltMask |= quint16(1u << modifier);
            if (code == numLock)
                FNumLockMask |= quint16(1u << modifier);
        }
    }
    std::free(reply);
    // When left Alt is bound to no modifier, Mod1 stands in for it. A failed request returns above
    // instead, leaving both masks 0 and the list empty.
    if (FAltMask == 0)
        FAltMask = XCB_MOD_MASK_1;
}

quint8 TX11Keyboard::KeyCode(quint32 keysym) const {
    // The library returns a list of key codes that the caller frees; only the first entry is kept,
    // and null means no key code yields the symbol.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(FSymbols, keysym);
    if (!codes)
        return 0;
    const quint8 code = codes[0];
    std::free(codes);
    return code;
}

quint32 TX11Keyboard::PlainKeySym(quint8 keycode) const {
    // Column 0 is the symbol of the key with no modifier and the first group.
    return xcb_key_symbols_get_keysym(FSymbols, keycode, 0);
}

QList<quint8> TX11Keyboard::PressedKeys() const {
    QList<quint8> pressed;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(FConnection, xcb_query_keymap(FConnection), nullptr);
    if (!reply)
        return pressed;
    // The reply's keys field is a bit vector with one bit per key code, lowest bit first; key code
    // 38, for example, is byte 4, bit 6. Key codes below 8 are never used by X11.
    for (int code = 8; code < 256; ++code)
        if (reply->keys[code / 8] & (1u << (code % 8)))
            pressed.append(quint8(code));
    std::free(reply);
    return pressed;
}

namespace {

QByteArrayList ReadWindowClass(xcb_connection_t* connection, quint32 window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
        nullptr);
    QByteArrayList names;
    // Format 8 means the value is bytes; the request asks for at most 256 four-byte units.
    if (reply && reply->format == 8 && xcb_get_property_value_length(reply) > 0) {
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        // "instance\0class\0": a third, empty part after the last zero goes.
        names = value.split('\0');
        // "xterm\0XTerm\0" splits into "xterm", "XTerm" and "", and the resize keeps the first
        // two; a value holding a single name gets an empty second entry.
        names.resize(2);
    }
    std::free(reply);
    return names;
}

} // namespace

QByteArrayList TX11Keyboard::WindowClass(quint32 window) const {
    // Neither "no window" nor the root window has a program class.
    if (window == XCB_NONE || window == FRoot)
        return {};
    // Up from the focused window to the top-level window of its program.
    for (quint32 current = window; current != XCB_NONE && current != FRoot;) {
        QByteArrayList names = ReadWindowClass(FConnection, current);
        if (!names.isEmpty())
            return names;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, current), nullptr);
        // A failed tree query sets the walk to XCB_NONE, which ends the loop.
        current = tree ? tree->parent : XCB_NONE;
        std::free(tree);
    }
    // A frame of the window manager (the window under the pointer when the
    // focus follows it) holds the program's window a level or two down.
    QList<quint32> level{window};
    // Breadth-first: all children of one level are listed before any of them is read, and the
    // search stops three levels below the window.
    for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
        QList<quint32> next;
        for (const quint32 parent : std::as_const(level)) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, parent), nullptr);
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                next.append(children[i]);
            std::free(tree);
        }
        for (const quint32 child : std::as_const(next)) {
            QByteArrayList names = ReadWindowClass(FConnection, child);
            if (!names.isEmpty())
                return names;
        }
        level = std::move(next);
    }
    // Empty when neither the walk up nor the search down finds the property.
    return {};
}

/*
 * Writes and reads the window manager's window type and state atoms on a widget's native X11
 * window through Qt's XCB connection. The setter interns each atom name, replaces both properties
 * and flushes; the readers fetch a property's atom list and turn each atom back into its name.
 * Each function does nothing or returns empty when there is no X11 connection.
 */
#include "tr_dockwindow.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Null when there is no application object or the platform is not X11.
xcb_connection_t* Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // only_if_exists is 0, so an unknown name is created on the server; a failed request yields
    // XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

QString AtomName(xcb_connection_t* connection, xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (!reply)
        return {};
    const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    free(reply);
    return name;
}

QStringList AtomListProperty(const QWidget* window, const char* property) {
    xcb_connection_t* connection = Connection();
    // internalWinId stays 0 until Qt has made a native window and, unlike winId, never creates
    // one, so reading never forces a native window.
    if (!connection || !window->internalWinId())
        return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window->internalWinId(), Atom(connection, property), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    QStringList names;
    if (reply) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes; dividing by the atom size gives the number of atoms.
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            names << AtomName(connection, atoms[i]);
        free(reply);
    }
    return names;
}

} // namespace

void MarkAsDockWindow(QWidget* window) {
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;
    // winId creates the native window if needed, so the properties exist before the first show.
    const xcb_window_t id = window->winId();
    const xcb_atom_t type = Atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Atom(connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &type);
    // Qt adds its own states (above, for the stays-on-top flag) to these when
    // it maps the window.
    std::vector<xcb_atom_t> states;
    for (const char* name : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_SKIP_PAGER"})
        states.push_back(Atom(connection, name));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, uint32_t(states.size()), states.data());
    // Sends the queued requests now, so the server has them before Qt maps the window.
    xcb_flush(connection);
}

QStringList WindowTypeNames(const QWidget* window) {
    return AtomListProperty(window, "_NET_WM_WINDOW_TYPE");
}

QStringList WindowStateNames(const QWidget* window) {
    return AtomListProperty(window, "_NET_WM_STATE");
}

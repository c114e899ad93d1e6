#!/usr/bin/env python3
"""A stand-in for the desktop portals and the notification service on a
private session bus. It answers the calls the shortcut keys make, prints
every call worth checking as one JSON line on standard output, and takes
orders from the test through org.tresoria.FakePortal.

  --refuse      the user refuses the RemoteDesktop dialog
  --no-remote   the desktop has no RemoteDesktop portal
  --no-shortcuts  the desktop has no GlobalShortcuts portal
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DESKTOP = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REMOTE = "org.freedesktop.portal.RemoteDesktop"
CONTROL = "org.tresoria.FakePortal"
UNKNOWN = "org.freedesktop.DBus.Error.UnknownMethod"


def record(**entry):
    print(json.dumps(entry, ensure_ascii=False), flush=True)


def plain(value):
    """dbus-python values as JSON-friendly Python values."""
    if isinstance(value, (dbus.Array, list, dbus.Struct, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte)):
        return int(value)
    return value


class Portal(dbus.service.Object):
    def __init__(self, bus, args):
        super().__init__(bus, DESKTOP)
        self.bus = bus
        self.args = args
        self.sessions = {}
        self.bound = []
        self.remote_started = set()
        self.count = 0

    # ---- the Request pattern ----
    def request(self, sender, options, response, results):
        token = str(options.get("handle_token", "")) or "t%d" % self.count
        self.count += 1
        path = "%s/request/%s/%s" % (DESKTOP, sender[1:].replace(".", "_"), token)

        def answer():
            signal = dbus.lowlevel.SignalMessage(path, "org.freedesktop.portal.Request", "Response")
            signal.append(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"), signature="ua{sv}")
            self.bus.send_message(signal)
            return False

        GLib.timeout_add(20, answer)
        return dbus.ObjectPath(path)

    def session_path(self, sender, options):
        return "%s/session/%s/%s" % (DESKTOP, sender[1:].replace(".", "_"), options["session_handle_token"])

    # ---- properties ----
    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version" and "--no-shortcuts" not in self.args:
            return dbus.UInt32(2)
        if interface == REMOTE and name == "version" and "--no-remote" not in self.args:
            return dbus.UInt32(2)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    # ---- GlobalShortcuts ----
    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        self.bound = [(str(i), plain(p)) for i, p in shortcuts]
        record(call="BindShortcuts", session=str(session), shortcuts=self.bound)
        results = [(i, {"description": p["description"],
                        "trigger_description": p.get("preferred_trigger", "")}) for i, p in self.bound]
        return self.request(sender, options, 0, {"shortcuts": dbus.Array(results, signature="(sa{sv})")})

    @dbus.service.method(SHORTCUTS, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def ListShortcuts(self, session, options, sender=None):
        record(call="ListShortcuts", session=str(session))
        results = [(i, {"description": p["description"],
                        "trigger_description": p.get("preferred_trigger", "")}) for i, p in self.bound]
        return self.request(sender, options, 0, {"shortcuts": dbus.Array(results, signature="(sa{sv})")})

    @dbus.service.method(SHORTCUTS, in_signature="osa{sv}", out_signature="")
    def ConfigureShortcuts(self, session, parent, options):
        record(call="ConfigureShortcuts", session=str(session))

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session, shortcut, timestamp, options):
        pass

    # ---- RemoteDesktop ----
    @dbus.service.method(REMOTE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender=None):
        self.need_remote()
        record(call="SelectDevices", session=str(session), options=plain(options))
        return self.request(sender, options, 0, {})

    @dbus.service.method(REMOTE, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender=None):
        self.need_remote()
        record(call="Start", session=str(session))
        if "--refuse" in self.args:
            return self.request(sender, options, 1, {})
        self.remote_started.add(str(session))
        return self.request(sender, options, 0, {"devices": dbus.UInt32(1),
                                                 "restore_token": "token-%d" % self.count})

    @dbus.service.method(REMOTE, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session, options, keysym, state):
        if str(session) not in self.remote_started:
            raise dbus.exceptions.DBusException("session not started", name="org.freedesktop.DBus.Error.AccessDenied")
        record(call="Keysym", keysym=int(keysym), state=int(state))

    def need_remote(self):
        if "--no-remote" in self.args:
            raise dbus.exceptions.DBusException("no RemoteDesktop", name="org.freedesktop.DBus.Error.UnknownInterface")

    # ---- orders from the test ----
    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Press(self, shortcut):
        record(call="Press", shortcut=str(shortcut), sessions=self.sessions.get("shortcuts", []))
        for session in self.sessions.get("shortcuts", []):
            self.Activated(dbus.ObjectPath(session), shortcut, dbus.UInt64(1), dbus.Dictionary({}, signature="sv"))
            self.Deactivated(dbus.ObjectPath(session), shortcut, dbus.UInt64(2), dbus.Dictionary({}, signature="sv"))


class SessionObjects(dbus.service.FallbackObject):
    """Every session path: Close ends it."""

    def __init__(self, bus, portal):
        super().__init__(bus, DESKTOP + "/session")
        self.portal = portal

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="", path_keyword="path")
    def Close(self, path=None):
        for sessions in self.portal.sessions.values():
            if path in sessions:
                sessions.remove(path)
        self.portal.remote_started.discard(path)
        record(call="Close", session=path)


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        record(call="Notify", summary=str(summary), body=str(body))
        return dbus.UInt32(1)


def main():
    DBusGMainLoop(set_as_default=True)
    args = sys.argv[1:]
    bus = dbus.SessionBus()
    portal = Portal(bus, args)

    # Both portals call their method CreateSession; dbus-python dispatches by
    # name only, so one handler looks at the message's interface.
    def create_session(connection, message):
        if message.get_member() != "CreateSession" or message.get_path() != DESKTOP:
            return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
        interface = message.get_interface()
        sender = message.get_sender()
        (options,) = message.get_args_list()
        missing = (interface == SHORTCUTS and "--no-shortcuts" in args) or \
                  (interface == REMOTE and "--no-remote" in args)
        if missing or interface not in (SHORTCUTS, REMOTE):
            reply = dbus.lowlevel.ErrorMessage(message, "org.freedesktop.DBus.Error.UnknownInterface", "missing")
        else:
            session = portal.session_path(sender, options)
            kind = "shortcuts" if interface == SHORTCUTS else "remote"
            portal.sessions.setdefault(kind, []).append(session)
            record(call="CreateSession", interface=interface, session=session)
            handle = session if kind == "shortcuts" else dbus.ObjectPath(session)
            path = portal.request(sender, options, 0, {"session_handle": handle})
            reply = dbus.lowlevel.MethodReturnMessage(message)
            reply.append(path, signature="o")
        connection.send_message(reply)
        return dbus.lowlevel.HANDLER_RESULT_HANDLED

    bus.add_message_filter(create_session)
    SessionObjects(bus, portal)
    Notifications(bus)
    # The names are ours as long as these objects live.
    names = [dbus.service.BusName("org.freedesktop.Notifications", bus),
             dbus.service.BusName("org.freedesktop.portal.Desktop", bus)]
    record(call="ready")
    GLib.MainLoop().run()
    del names


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A desktop notification server for the tests: answers
org.freedesktop.Notifications on the session bus and records every call,
one line each, to the file named first. With "markup" second it says that
it reads bodies as markup. With --hold-until=PATH third, the first Notify
that comes while the file PATH.began exists and PATH does not is answered
once PATH exists, or after 2 s (a slow server's answer) if it does not, and
a line "Held" records "seen" or "timeout".

A line: the method, then its arguments separated by tabs; in the texts a
backslash, a tab and a line break are written as \\\\, \\t and \\n.
Notify: app, replaces_id, the id given, summary, body, the value hint or -,
the expire timeout."""
import os
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


def text(value):
    return str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


class Server(dbus.service.Object):
    def __init__(self, bus, record, markup, hold_until):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.record = record
        self.markup = markup
        self.hold_until = hold_until
        self.last_id = 0

    def answer_late(self):
        path = self.hold_until
        if not path or not os.path.exists(path + ".began") or os.path.exists(path):
            return
        self.hold_until = None
        deadline = time.monotonic() + 2
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.write("Held", "seen" if os.path.exists(path) else "timeout")

    def write(self, *fields):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write("\t".join(fields) + "\n")

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        self.write("GetCapabilities")
        return ["body", "body-markup"] if self.markup else ["body"]

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        self.write("GetServerInformation")
        return ("recorder", "vidbinder tests", "1", "1.2")

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces_id, icon, summary, body, actions, hints, timeout):
        self.answer_late()
        if replaces_id == 0:
            self.last_id += 1
            given = self.last_id
        else:
            given = int(replaces_id)
        value = hints.get("value")
        self.write("Notify", text(app), str(int(replaces_id)), str(given), text(summary),
                   text(body), "-" if value is None else str(int(value)), str(int(timeout)))
        return given

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.write("CloseNotification", str(int(notification_id)))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    hold = [arg[len("--hold-until="):] for arg in sys.argv[3:] if arg.startswith("--hold-until=")]
    server = Server(bus, sys.argv[1], len(sys.argv) > 2 and sys.argv[2] == "markup",
                    hold[0] if hold else None)
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    # Ready once the name is ours.
    with open(sys.argv[1] + ".ready", "w", encoding="utf-8"):
        pass
    GLib.MainLoop().run()
    del server, name


if __name__ == "__main__":
    main()

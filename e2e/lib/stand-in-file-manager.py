#!/usr/bin/python3
"""A stand-in for the desktop's file manager on the session bus of $DBUS_SESSION_BUS_ADDRESS.

Owns org.freedesktop.FileManager1, answers its three methods and appends every call to the
file named by the first argument, one JSON line each: {"method", "uris", "startupId"}. Prints
"ready" once it owns the name. Debian's Python (/usr/bin/python3) has GLib's bindings.
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""

record = sys.argv[1]
node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
loop = GLib.MainLoop()


def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
    uris, startup_id = parameters.unpack()
    with open(record, "a", encoding="utf-8") as out:
        out.write(json.dumps({"method": method, "uris": uris, "startupId": startup_id}) + "\n")
    invocation.return_value(None)


def on_bus(connection, _name):
    connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)


def on_name(_connection, _name):
    print("ready", flush=True)


def on_lost(_connection, _name):
    print("the name org.freedesktop.FileManager1 is taken", file=sys.stderr, flush=True)
    loop.quit()


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, on_lost)
loop.run()

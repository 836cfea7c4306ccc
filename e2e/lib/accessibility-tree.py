"""What a screen reader sees of one program, through AT-SPI (Debian's python3-pyatspi).

  accessibility-tree.py tree APPLICATION
      prints the program's accessible tree as JSON: role, name, shown, extents (window
      coordinates; null where the object has none) and children; {"application": null} while
      the program is not on the accessibility bus.
  accessibility-tree.py press APPLICATION ROLE NAME
      runs the first action (a button's "click") of the first shown object with that role
      and name, and prints {"pressed": true}, or {"pressed": false} when there is none.
  accessibility-tree.py page APPLICATION_ID
      prints the accessible tree of the program's web page as JSON: role, name, text (where
      the object has text; null elsewhere), the web roles (ARIA's as WebKit computed it, and
      the one the page wrote), shown (AT-SPI's visible and showing, as WebKit sets them)
      and children; {"page": null} while no page is on the bus.

"Shown" is visible with an area on screen. GTK 4.8 sets AT-SPI's "showing" on the window
alone, and a page that a stack hides stays "visible", with no area.

The page's tree is not below the web view. WebKit keeps it in the web process, which puts
it on the accessibility bus under a name of its own (APPLICATION_ID.Sandboxed.WebProcess-…,
through the sandbox's D-Bus proxy); GTK links such a tree under its widget only from 4.14
(GtkAtSpiSocket), and Debian 12 has GTK 4.8. So "page" finds the web process by that name
and walks the tree over D-Bus, with the same AT-SPI calls a screen reader makes.

Runs under /usr/bin/python3: the Python on the PATH may not be Debian's.
"""
import json
import os
import re
import sys

import pyatspi
from gi.repository import Atspi, Gio, GLib

# The page's own content hangs below the web view; nothing here needs it that deep.
MAX_DEPTH = 24


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.name == name:
            return application
    return None


def extents(accessible):
    try:
        box = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except NotImplementedError:
        return None
    return {"x": box.x, "y": box.y, "width": box.width, "height": box.height}


def is_shown(accessible, box):
    if not accessible.getState().contains(pyatspi.STATE_VISIBLE):
        return False
    return box is None or (box["width"] > 0 and box["height"] > 0)


def describe(accessible, depth=0):
    box = extents(accessible)
    node = {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "shown": is_shown(accessible, box),
        "extents": box,
        "children": [],
    }
    if depth < MAX_DEPTH:
        node["children"] = [describe(child, depth + 1) for child in accessible if child is not None]
    return node


def find(accessible, role, name):
    if (accessible.getRoleName() == role and accessible.name == name
            and is_shown(accessible, extents(accessible))):
        return accessible
    for child in accessible:
        if child is not None:
            found = find(child, role, name)
            if found is not None:
                return found
    return None


# A bound against a tree that loops; the page's own nesting stays far below it.
PAGE_MAX_DEPTH = 64
ACCESSIBLE = "org.a11y.atspi.Accessible"
WEBKIT_OBJECTS = "/org/a11y/webkit/accessible"
NULL_OBJECT = "/org/a11y/atspi/null"


class PageReader:
    """The AT-SPI objects of one web process, read over the accessibility bus."""

    def __init__(self):
        self.bus = Gio.DBusConnection.new_for_address_sync(
            os.environ["AT_SPI_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None,
            None,
        )

    def call(self, name, path, interface, method, args=None):
        return self.bus.call_sync(name, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def web_processes(self, application_id):
        names = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames")[0]
        return sorted(name for name in names if name.startswith(f"{application_id}.Sandboxed.WebProcess-"))

    def roots(self, name):
        """The objects right below WEBKIT_OBJECTS: each is the root of a page's tree."""
        try:
            xml = self.call(name, WEBKIT_OBJECTS, "org.freedesktop.DBus.Introspectable", "Introspect")[0]
        except GLib.Error:
            return []
        return [f"{WEBKIT_OBJECTS}/{child}" for child in re.findall(r'<node name="([^"/]+)"', xml)]

    def describe(self, name, path, depth=0):
        interfaces = self.call(name, path, ACCESSIBLE, "GetInterfaces")[0]
        attributes = self.call(name, path, ACCESSIBLE, "GetAttributes")[0]
        low, high = self.call(name, path, ACCESSIBLE, "GetState")[0]
        states = low | (high << 32)
        node = {
            "role": Atspi.role_get_name(Atspi.Role(self.call(name, path, ACCESSIBLE, "GetRole")[0])),
            "name": self.call(name, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ACCESSIBLE, "Name")))[0],
            "text": None,
            "computedRole": attributes.get("computed-role"),
            "xmlRoles": attributes.get("xml-roles"),
            "shown": all(states & (1 << state) for state in (Atspi.StateType.VISIBLE, Atspi.StateType.SHOWING)),
            "children": [],
        }
        if "org.a11y.atspi.Text" in interfaces:
            node["text"] = self.call(name, path, "org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, -1)))[0]
        if depth < PAGE_MAX_DEPTH:
            children = self.call(name, path, ACCESSIBLE, "GetChildren")[0]
            node["children"] = [
                self.describe(child_name, child_path, depth + 1) for child_name, child_path in children if child_path != NULL_OBJECT
            ]
        return node


def page_tree(application_id):
    reader = PageReader()
    for name in reader.web_processes(application_id):
        for root in reader.roots(name):
            return reader.describe(name, root)
    return None


def main(arguments):
    command, application_name = arguments[0], arguments[1]
    if command == "page":
        print(json.dumps({"page": page_tree(application_name)}))
        return
    application = find_application(application_name)
    if command == "tree":
        print(json.dumps({"application": describe(application) if application is not None else None}))
    elif command == "press":
        role, name = arguments[2], arguments[3]
        target = find(application, role, name) if application is not None else None
        if target is not None:
            target.queryAction().doAction(0)
        print(json.dumps({"pressed": target is not None}))
    else:
        raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv[1:])

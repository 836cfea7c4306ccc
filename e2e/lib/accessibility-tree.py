"""What a screen reader sees of one program, through AT-SPI (Debian's python3-pyatspi).

  accessibility-tree.py tree APPLICATION
      prints the program's accessible tree as JSON: role, name, shown, extents (window
      coordinates; null where the object has none) and children; {"application": null} while
      the program is not on the accessibility bus.
  accessibility-tree.py press APPLICATION ROLE NAME
      runs the first action (a button's "click") of the first shown object with that role
      and name, and prints {"pressed": true}, or {"pressed": false} when there is none.

"Shown" is visible with an area on screen. GTK 4.8 sets AT-SPI's "showing" on the window
alone, and a page that a stack hides stays "visible", with no area.

Runs under /usr/bin/python3: the Python on the PATH may not be Debian's.
"""
import json
import sys

import pyatspi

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


def main(arguments):
    command, application_name = arguments[0], arguments[1]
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

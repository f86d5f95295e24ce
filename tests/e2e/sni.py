"""What a D-Bus tray host sees of a program: its StatusNotifierItem and the menu it
exports over com.canonical.dbusmenu, read and worked through the desktop's own
session bus with Gio (python3-gi, in Debian's /usr/bin/python3).

    bus = SessionBus(desk.bus_address)
    item = bus.wait_for_item(app.pid)
    item.prop("ToolTip"); item.activate(10, 10)
    menu = item.menu(); menu.layout(); menu.click(menu.find("Show Window")["id"])
"""

import re
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from harness import TIMEOUT, wait_until  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
CALL_MS = int(TIMEOUT * 1000)


class SessionBus:
    def __init__(self, address):
        self.conn = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, dest, path, iface, method, args=None, reply=None):
        result = self.conn.call_sync(dest, path, iface, method, args,
                                     GLib.VariantType(reply) if reply else None,
                                     Gio.DBusCallFlags.NONE, CALL_MS, None)
        return result.unpack() if result is not None else None

    def pump(self):
        """Delivers the signals that have arrived so far."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def items(self):
        """(bus name, object path) of each item the watcher knows; none without a watcher."""
        try:
            names = self.call(WATCHER, WATCHER_PATH, PROPERTIES, "Get",
                              GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")))[0]
        except GLib.Error:
            return []
        found = []
        for name in names:
            # "service/path", or the service alone for the default path.
            service, slash, path = name.partition("/")
            found.append((service, "/" + path if slash else "/StatusNotifierItem"))
        return found

    def pid_of(self, service):
        try:
            return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                             GLib.Variant("(s)", (service,)))[0]
        except GLib.Error:  # gone meanwhile
            return None

    def item_of(self, pid):
        for service, path in self.items():
            if self.pid_of(service) == pid:
                return Item(self, service, path)
        return None

    def wait_for_item(self, pid, timeout=TIMEOUT):
        return wait_until(lambda: self.item_of(pid), f"the status notifier item of {pid}", timeout)


class Item:
    def __init__(self, bus, service, path):
        self.bus, self.service, self.path = bus, service, path
        self.signals = []  # names of the item's signals (NewIcon, NewToolTip, ...) in order
        bus.conn.signal_subscribe(service, ITEM, None, path, None, Gio.DBusSignalFlags.NONE,
                                  lambda *args: self.signals.append(args[4]))

    def settle(self):
        """A round trip: every signal sent before its answer has been received."""
        self.prop("Status")
        self.bus.pump()

    def prop(self, name):
        return self.bus.call(self.service, self.path, PROPERTIES, "Get",
                             GLib.Variant("(ss)", (ITEM, name)))[0]

    def tooltip_title(self):
        # (icon name, icon pixmaps, title, description)
        return self.prop("ToolTip")[2]

    def tooltip_text(self):
        """The tip's title as a host shows it: without the word joiners the program puts
        after '<' and '&' so that no host reads markup into it."""
        return re.sub("([<&])\u2060", r"\1", self.tooltip_title())

    def icon_sizes(self):
        return sorted((w, h) for w, h, _ in self.prop("IconPixmap"))

    def activate(self, x, y):
        self.bus.call(self.service, self.path, ITEM, "Activate", GLib.Variant("(ii)", (x, y)))

    def context_menu(self, x, y):
        self.bus.call(self.service, self.path, ITEM, "ContextMenu", GLib.Variant("(ii)", (x, y)))

    def menu(self):
        return Menu(self.bus, self.service, self.prop("Menu"))


class Menu:
    def __init__(self, bus, service, path):
        self.bus, self.service, self.path = bus, service, path
        self.updates = []  # (item id, its changed properties) for each property update
        bus.conn.signal_subscribe(service, MENU, "ItemsPropertiesUpdated", path, None,
                                  Gio.DBusSignalFlags.NONE, self._updated)

    def _updated(self, _conn, _sender, _path, _iface, _signal, params):
        updated, _removed = params.unpack()
        self.updates.extend(updated)

    def layout(self):
        """The top level items in order: dicts of their properties with "id" added."""
        _revision, (_root, _props, children) = self.bus.call(
            self.service, self.path, MENU, "GetLayout",
            GLib.Variant("(iias)", (0, -1, [])))
        return [dict(props, id=child_id) for child_id, props, _ in children]

    def find(self, label):
        for entry in self.layout():
            if entry.get("label") == label:
                return entry
        raise AssertionError(f"no menu item {label!r}")

    def click(self, item_id):
        # What a host sends when the user chooses the item.
        self.bus.call(self.service, self.path, MENU, "Event",
                      GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0),
                                              int(time.time()) & 0xFFFFFFFF)))

    def settle(self):
        """A round trip: every update sent before its answer has been received."""
        self.layout()
        self.bus.pump()

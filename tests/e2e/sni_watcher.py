#!/usr/bin/python3
"""A StatusNotifierWatcher that outlives its hosts, as KDE's (in kded) outlives the
panel that hosts the icons (plasmashell), and a host to register with it; each a
program of its own on the desktop's session bus (DBUS_SESSION_BUS_ADDRESS):

    sni_watcher.py watcher    owns org.kde.StatusNotifierWatcher until ended
    sni_watcher.py host       registers as a host and stays until ended

The watcher keeps the items and hosts registered with it while their bus names
live, and says so by its signals, as the protocol asks.
"""

import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
INTERFACE = Gio.DBusNodeInfo.new_for_xml(f"""<node><interface name="{WATCHER}">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface></node>""").interfaces[0]


class Watcher:
    def __init__(self, bus):
        self.bus = bus
        self.items = {}  # "service/path" -> name watch
        self.hosts = {}  # service -> name watch
        bus.register_object(WATCHER_PATH, INTERFACE, self.call, self.get, None)

    def emit(self, signal, args=None):
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER, signal, args)

    def call(self, _bus, sender, _path, _iface, method, params, invocation):
        (service,) = params.unpack()
        if method == "RegisterStatusNotifierItem":
            # A path alone stands for an object of the caller.
            name, key = (sender, sender + service) if service.startswith("/") else (service,
                                                                                     service)
            if key not in self.items:
                self.items[key] = self.watch(name, lambda: self.drop_item(key))
                self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (key,)))
        else:
            if service not in self.hosts:
                self.hosts[service] = self.watch(service, lambda: self.drop_host(service))
                self.emit("StatusNotifierHostRegistered")
        invocation.return_value(None)

    def watch(self, name, vanished):
        return Gio.bus_watch_name_on_connection(self.bus, name, Gio.BusNameWatcherFlags.NONE,
                                                None, lambda *_: vanished())

    def drop_item(self, key):
        Gio.bus_unwatch_name(self.items.pop(key))
        self.emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (key,)))

    def drop_host(self, service):
        Gio.bus_unwatch_name(self.hosts.pop(service))
        self.emit("StatusNotifierHostUnregistered")

    def get(self, _bus, _sender, _path, _iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(self.items))
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", bool(self.hosts))
        return GLib.Variant("i", 0)


def main(role):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if role == "watcher":
        keep = Watcher(bus)  # noqa: F841 (serves while the loop runs)
        name = WATCHER
    else:
        name = f"org.kde.StatusNotifierHost-{os.getpid()}"
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", (name, 4)), None,
                          Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:
        sys.exit(f"could not own {name}")
    if role == "host":
        bus.call_sync(WATCHER, WATCHER_PATH, WATCHER, "RegisterStatusNotifierHost",
                      GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, -1, None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main(sys.argv[1])

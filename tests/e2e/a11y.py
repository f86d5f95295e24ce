"""Reading a program as a screen reader does, over the accessibility bus of the
desktop it runs on. Run as a script, it prints one program's tree as JSON."""

import json
import os
import re
import subprocess
import sys

from programs import TIMEOUT, HarnessError


class Accessibility:
    """The accessible tree of programs on an XSession made with accessibility=True."""

    def accessible_tree(self, pid, text_limit=100000):
        """The accessible objects of the program with that pid, in tree order: dicts
        with "role" (AT-SPI role name, e.g. "label", "text", "push button"), "name",
        "description", "text" (the text of text objects, at most text_limit
        characters), "states" (state names, e.g. "checked", "focused") and "depth".
        Empty while the program has not registered yet. Needs accessibility=True."""
        if not self.bus_address:
            raise HarnessError("the desktop was made without accessibility")
        res = subprocess.run([sys.executable, os.path.abspath(__file__), str(pid),
                              str(text_limit)],
                             env=self.base_env(), stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=TIMEOUT)
        if res.returncode != 0:
            raise HarnessError(f"reading the accessible tree failed: {res.stderr.strip()}")
        return json.loads(res.stdout)

    def accessible(self, pid, role, name, text_limit=100000):
        """The first accessible object of that role whose name equals name (or matches
        it, if name is a compiled regex); None when there is none."""
        for node in self.accessible_tree(pid, text_limit):
            if node["role"] == role and (name.search(node["name"]) if isinstance(name, re.Pattern)
                                         else node["name"] == name):
                return node
        return None

    def accessible_name(self, pid, role, name):
        node = self.accessible(pid, role, name, text_limit=0)
        return node and node["name"]

    def accessible_text(self, pid, role, name, text_limit=100000):
        node = self.accessible(pid, role, name, text_limit)
        return node and node["text"]


def _print_accessible_tree(pid, text_limit):
    """Prints the accessible tree of the program with that pid as JSON (see
    Desktop.accessible_tree). Runs in a process of its own, so that each desktop's
    bus is the one its environment names."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    nodes = []

    def walk(obj, depth):
        text = ""
        if text_limit > 0 and "Text" in obj.get_interfaces():
            count = Atspi.Text.get_character_count(obj)
            text = Atspi.Text.get_text(obj, 0, min(count, text_limit))
        states = sorted(s.value_nick for s in obj.get_state_set().get_states())
        nodes.append({"role": obj.get_role_name(), "name": obj.get_name() or "",
                      "description": obj.get_description() or "", "text": text,
                      "states": states, "depth": depth})
        for i in range(obj.get_child_count()):
            child = obj.get_child_at_index(i)
            if child is not None:
                walk(child, depth + 1)

    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            walk(app, 0)
            break
    json.dump(nodes, sys.stdout)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: a11y.py PID TEXT_LIMIT")
    _print_accessible_tree(int(sys.argv[1]), int(sys.argv[2]))

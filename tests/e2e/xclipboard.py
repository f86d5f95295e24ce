"""The X clipboard of a desktop, filled by a helper process. Run as a script, it
owns CLIPBOARD with a file's text."""

import os
import sys

from Xlib import X
from Xlib import display as xdisplay
from Xlib.protocol import event as xevent

from programs import HarnessError, wait_until


class Clipboard:
    """Puts text on the clipboard of an XSession."""

    def set_clipboard(self, text):
        """Puts text (UTF-8) on the clipboard: a helper process owns the CLIPBOARD
        selection and answers paste requests until the desktop closes."""
        path = os.path.join(self.root_dir, f"clipboard-{len(self._helpers) + 1}.txt")
        with open(path, "wb") as f:
            f.write(text.encode("utf-8"))
        d = self.x()
        selection = d.intern_atom("CLIPBOARD")
        before = d.get_selection_owner(selection)
        helper = self._spawn([sys.executable, os.path.abspath(__file__), path], "clipboard")
        self._helpers.append(helper)

        def owned():
            if helper.poll() is not None:
                raise HarnessError(f"the clipboard helper ended ({helper.returncode})")
            owner = d.get_selection_owner(selection)
            return getattr(owner, "id", owner) not in (0, getattr(before, "id", before))
        wait_until(owned, "the clipboard helper to own CLIPBOARD")


def _own_clipboard(path):
    """Owns CLIPBOARD with the bytes of path as UTF-8 text and serves every request
    for it, until another client takes the selection over."""
    from Xlib import Xatom

    with open(path, "rb") as f:
        data = f.read()
    d = xdisplay.Display()
    win = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = d.intern_atom("CLIPBOARD")
    targets = d.intern_atom("TARGETS")
    texts = [d.intern_atom("UTF8_STRING"), d.intern_atom("text/plain;charset=utf-8")]
    win.set_selection_owner(selection, X.CurrentTime)
    d.flush()
    while True:
        ev = d.next_event()
        if ev.type == X.SelectionClear:
            return
        if ev.type != X.SelectionRequest:
            continue
        prop = ev.property or ev.target
        if ev.target == targets:
            ev.requestor.change_property(prop, Xatom.ATOM, 32, [targets] + texts)
        elif ev.target in texts:
            ev.requestor.change_property(prop, ev.target, 8, data)
        else:
            prop = X.NONE
        ev.requestor.send_event(xevent.SelectionNotify(
            time=ev.time, requestor=ev.requestor, selection=ev.selection, target=ev.target,
            property=prop))
        d.flush()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: xclipboard.py FILE")
    _own_clipboard(sys.argv[1])

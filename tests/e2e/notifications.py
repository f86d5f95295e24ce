"""The desktop's notification service: Debian's dunst on the session bus of an
XSession, and what it was sent."""

import json
import os

from programs import HarnessError, wait_until

# Nothing expires or goes while a test looks: a notification stays on the screen
# until the test closes it into the history it reads.
DUNSTRC = """[global]
    font = DejaVu Sans 9
    idle_threshold = 0
    history_length = 100
    sticky_history = yes
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
"""

SERVICE = "org.freedesktop.Notifications"


class Notifications:
    """A notification service on a desktop made with a session bus."""

    def start_notification_service(self):
        """Starts dunst and waits until it owns org.freedesktop.Notifications."""
        if not self.bus_address:
            raise HarnessError("a notification service needs the desktop's session bus")
        config = os.path.join(self.root_dir, "dunstrc")
        with open(config, "w", encoding="utf-8") as f:
            f.write(DUNSTRC)
        dunst = self._spawn(["dunst", "-config", config], "dunst")
        self._helpers.append(dunst)

        def serving():
            if dunst.poll() is not None:
                raise HarnessError(f"dunst ended ({dunst.returncode})")
            out = self.xtool("gdbus", "call", "--session", "--dest", SERVICE, "--object-path",
                             "/org/freedesktop/Notifications", "--method",
                             SERVICE + ".GetServerInformation", check=False)
            return "dunst" in out
        wait_until(serving, "dunst to serve notifications")
        return dunst

    def notifications(self):
        """Every notification the service was sent so far, oldest first: dicts with
        "appname", "summary" and "body" (as sent) . Those still shown are closed
        into the history first."""
        self.xtool("dunstctl", "close-all")
        data = json.loads(self.xtool("dunstctl", "history"))["data"][0]
        seen = [{key: item[key]["data"] for key in ("appname", "summary", "body", "id")}
                for item in data]
        seen.sort(key=lambda n: n["id"])
        return seen

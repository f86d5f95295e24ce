#!/usr/bin/python3
"""The Test button against a real nginx on loopback: the page typed into the
Webpage box is fetched, and the status log and the page view tell what came
back (a page, a 404, a redirect that is not followed, a large file, one past
what the program holds, a refused connection); and against a raw server on
loopback, replies nginx does not send (interim replies, no status line, long
lines).

    /usr/bin/python3 test_fetch_nginx.py --binary build/src/shell/qt/tevrin [unittest options]
"""

import http.client
import re
import signal
import socket
import threading
import unittest

from e2e_common import BANNER, TITLE, binary_and_argv, crash_lines
from harness import STAMPED, Desktop, wait_until
from nginx import Nginx, free_port
from sni import SessionBus

BINARY = None
# Where the boxes and buttons sit in the main window's client area.
EDIT_WEB = (64 + 98, 10 + 9)
BUTTON_TEST = (402 + 50, 95 + 11)
FETCH_TIMEOUT = 30.0

PAGE = b"".join(b"<p>line %04d of the keep-alive page</p>\n" % i for i in range(40))
MISSING = b"<html><body>nothing here</body></html>\n"
BIG = 2 * 1024 * 1024
# Text, so that the page view holds it all; lines, so that it lays out quickly.
BIG_BODY = (b"%063d\n" % 0) * (BIG // 64)

PAGES = {"page.html": PAGE, "404.html": MISSING, "big.txt": BIG_BODY}
# Far past what the program holds of a page (64 MiB): a sparse file of zeros.
HUGE = 200 * 1024 * 1024
LOCATIONS = """
        error_page 404 /404.html;
        location = /404.html { internal; }
        location = /old.html { return 301 /page.html; }
"""


class HostileServer:
    """A web server on loopback that answers every request for /<name> with
    REPLIES[name], byte for byte, and then closes."""

    def __init__(self, replies):
        self.replies = replies
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.listener.close()
        self.thread.join(10)

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def _serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with conn:
                request = b""
                while b"\r\n\r\n" not in request:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    request += chunk
                name = request.split(b" ", 2)[1].decode().lstrip("/") if request else ""
                conn.sendall(self.replies.get(name, b"HTTP/1.0 500 unknown\r\n\r\n"))
                conn.shutdown(socket.SHUT_WR)
                while conn.recv(65536):
                    pass


ELLIPSIS = "\u2026"
# Replies whose lines are long, or hold line breaks of their own.
HOSTILE = {
    "status": b"HTTP/1.0 404 Not\rFound" + b"R" * (1024 * 1024) + b"\r\n\r\nmissing",
    "header": b"HTTP/1.0 200 OK\r\nX-Long: " + b"h" * 10_000_000 + b"\r\nX-After: 1\r\n\r\nok",
    "body": b"HTTP/1.0 200 OK\r\n\r\n" + b"b" * (256 * 1024),
}


# Characters that turn the direction of the text after them or show nothing.
TURNING = ("\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u200e\u200f\u061c"
           "\u200b\u200c\u200d\u2060\ufeff")
# A reason that would read "500 Bad exe.png", and a zero character in a header.
TURNING_REPLIES = {
    "reason": b"HTTP/1.0 500 Bad \xe2\x80\xaegnp.exe\r\nX-Zero: a\x00b\r\n\r\nbody",
}
# A page, and a header nginx adds, with isolates and zero-width characters.
TURNING_PAGE = "see \u2067txt.exe\u2069 and a\u200bb\ufeff\n".encode()
TURNING_LOCATIONS = """
        location = /turning.txt { add_header X-Name "file\u202etxt.exe"; }
"""
# Replies that nginx does not send: interim (1xx) replies before the final
# one, an unasked upgrade, and bytes with no status line at all.
INTERIM_AND_UNFRAMED = {
    "interim": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n"
               b"HTTP/1.1 200 OK\r\nServer: raw\r\nContent-Length: 22\r\n\r\n"
               b"<p>the final reply</p>",
    "switching": b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\nframes",
    "table_cell": b"<td> 2 items</td>",
    "http09": b"<html>\r\n<p>HTTP/0.9 page</p>\r\n\r\n</html>\r\n",
}


def texts(lines):
    """The log lines without their timestamps; a line without one is kept as it is."""
    out = []
    for line in lines:
        m = STAMPED.match(line)
        out.append(m.group(7) if m else line)
    return out


def body_length(web, path):
    """The length of the body nginx sends for path, fetched here without the program."""
    conn = http.client.HTTPConnection(web.address, web.port, timeout=10)
    try:
        conn.request("GET", path)
        return len(conn.getresponse().read())
    finally:
        conn.close()


class TestButtonTest(unittest.TestCase):
    def test_fetches_what_the_webpage_box_names(self):
        web = self.enterContext(Nginx(PAGES, LOCATIONS))
        with open(web.path("html/huge.bin"), "wb") as f:
            f.truncate(HUGE)
        redirect_length = body_length(web, "/old.html")
        closed = free_port()

        # name, url, expected log lines after the click, body shown in the page view,
        # requests that reach the server
        cases = [
            ("page", web.url("/page.html"),
             ["Connected: OK", f"Received: {len(PAGE)} bytes", "Disconnected: OK"], PAGE, 1),
            ("404", web.url("/missing.html"),
             ["Connected: OK", f"Received: {len(MISSING)} bytes", "Disconnected: OK",
              "Exception 151: 404 Not Found"], MISSING, 1),
            ("redirect", web.url("/old.html"),
             ["Connected: OK", f"Received: {redirect_length} bytes", "Disconnected: OK",
              "Exception 151: 301 Moved Permanently"], None, 1),
            ("2 MiB", web.url("/big.txt"),
             ["Connected: OK", f"Received: {BIG} bytes", "Disconnected: OK"], None, 1),
            # Counted whole, though only its first 64 MiB would be held.
            ("200 MiB", web.url("/huge.bin"),
             ["Connected: OK", "Error: Error appending to TransferredData.",
              f"Received: {HUGE} bytes", "Disconnected: OK"], None, 1),
            ("refused", f"http://127.0.0.1:{closed}/page.html",
             ["Connected: [10061] Connection refused",
              "Exception 10061: [10061] Connection refused"], b"", 0),
        ]

        desk, app, win = self.start_program()
        for name, url, expected, page, requests in cases:
            with self.subTest(name):
                served = len(web.access_log())
                lines = self.fetch(desk, app, win, url, " - " + re.escape(expected[-1]) + "$")
                self.assertEqual(lines, expected, app.stderr())
                self.assertEqual(len(web.access_log()) - served, requests, web.access_log())
                if page is not None:
                    self.assertPageView(desk, app, page)
        # The program's own request, after the test's reference fetch.
        self.assertRegex(web.access_log()[1], r'"GET /page\.html HTTP/1\.0" 200 %d ' % len(PAGE))
        self.end_program(app)

    def test_long_lines_keep_the_window_answering_and_one_line_per_event(self):
        server = self.enterContext(HostileServer(HOSTILE))
        desk, app, win = self.start_program()
        # name, the last event's line, the page view's line after the one named
        cases = [
            ("status", "Exception 151: ", None),
            ("header", "Disconnected: OK", "X-Long: "),
            ("body", "Disconnected: OK", "bbbb"),
        ]
        for name, last, long_line in cases:
            with self.subTest(name):
                # fetch() ends on a sync: the window still answers the window
                # manager at once.
                lines = self.fetch(desk, app, win, server.url(name), " - " + re.escape(last))
                self.assertEqual([line.split(":")[0] for line in lines],
                                 ["Connected", "Received", "Disconnected"]
                                 + (["Exception 151"] if name == "status" else []), lines)
                shown = desk.accessible_text(app.pid, "text", "Last fetched page")
                if name == "status":
                    # The reason's CR stays in the one line, shown as a symbol.
                    self.assertTrue(lines[-1].startswith("Exception 151: 404 Not\u240dFoundRRR"),
                                    lines[-1][:80])
                    self.assertTrue(lines[-1].endswith(ELLIPSIS), lines[-1][-80:])
                    self.assertEqual(shown.replace("\r", ""), "\nmissing")
                    continue
                view_lines = shown.replace("\r\n", "\n").split("\n")
                cut = next(line for line in view_lines if line.startswith(long_line))
                self.assertTrue(cut.endswith(ELLIPSIS), cut[-80:])
                self.assertLess(len(cut), 10_000)
                if name == "header":
                    # What follows the huge line is left off; the page still
                    # comes after an empty line.
                    self.assertEqual(view_lines, [cut, "", "ok"])
        # The end of the session is still answered: the settings are saved.
        self.end_program(app)

    def test_interim_replies_are_passed_over_and_a_reply_without_status_line_fails(self):
        server = self.enterContext(HostileServer(INTERIM_AND_UNFRAMED))
        desk, app, win = self.start_program()
        no_status = "Exception 151: No HTTP status line in the response."
        # name, the log lines of the fetch, the page view (CRs left out)
        cases = [
            ("interim", ["Connected: OK", "Received: 22 bytes", "Disconnected: OK"],
             "Server: raw\nContent-Length: 22\n\n<p>the final reply</p>"),
            ("switching", ["Connected: OK", "Received: 6 bytes", "Disconnected: OK",
                           "Exception 151: 101 Switching Protocols"],
             "Upgrade: websocket\n\nframes"),
            ("table_cell", ["Connected: OK", "Received: 17 bytes", "Disconnected: OK", no_status],
             "\n<td> 2 items</td>"),
            ("http09", ["Connected: OK", "Received: 41 bytes", "Disconnected: OK", no_status],
             "\n<html>\n<p>HTTP/0.9 page</p>\n\n</html>\n"),
        ]
        for name, expected, page_view in cases:
            with self.subTest(name):
                lines = self.fetch(desk, app, win, server.url(name),
                                   " - " + re.escape(expected[-1]) + "$")
                self.assertEqual(lines, expected, app.stderr())
                shown = desk.accessible_text(app.pid, "text", "Last fetched page")
                self.assertEqual(shown.replace("\r", ""), page_view)
        self.end_program(app)

    def start_program(self):
        """A desktop with a tray and the program's window shown on it."""
        desk = self.enterContext(Desktop(tray=True, accessibility=True))
        app = desk.launch([BINARY])
        win = desk.wait_for_window(TITLE, pid=app.pid)
        app.wait_for_log(BANNER)
        desk.sync(win)
        return desk, app, win

    def fetch(self, desk, app, win, url, last):
        """Fetches url with the Test button; returns the log lines it gave (without
        their timestamps) once one matches the pattern last."""
        self.type_url(desk, app, win, url)
        start = len(app.log_lines())
        desk.click(win, *BUTTON_TEST)
        app.wait_for_log(re.compile(last), FETCH_TIMEOUT, start)
        # Whatever the fetch's end still sets off has run after this.
        desk.sync(win)
        return texts(app.log_lines()[start:])

    def end_program(self, app):
        """The end of the session: the program exits 0 without a crash."""
        app.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr()[-2000:])
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr()[-2000:])

    def test_what_would_turn_or_hide_text_shows_as_codes(self):
        web = self.enterContext(Nginx({"turning.txt": TURNING_PAGE}, TURNING_LOCATIONS))
        server = self.enterContext(HostileServer(TURNING_REPLIES))
        # A panel with a D-Bus tray, whose host reads the tip as the program sets it.
        desk = self.enterContext(Desktop(tray=False, panel=True, accessibility=True))
        app = desk.launch([BINARY])
        win = desk.wait_for_window(TITLE, pid=app.pid)
        app.wait_for_log(BANNER)
        desk.sync(win)
        item = SessionBus(desk.bus_address).wait_for_item(app.pid)
        # name, url, the last event's line, what the page view shows after the header lines
        # ("" when only the lines named are checked)
        cases = [
            ("nginx page", web.url("/turning.txt"), "Disconnected: OK",
             "see <U+2067>txt.exe<U+2069> and a<U+200B>b<U+FEFF>\n"),
            ("reason", server.url("reason"), "Exception 151: 500 Bad <U+202E>gnp.exe",
             "X-Zero: a\u2400b\n\nbody"),
        ]
        for name, url, last, page in cases:
            with self.subTest(name):
                self.type_url(desk, app, win, url)
                start = len(app.log_lines())
                desk.click(win, *BUTTON_TEST)
                app.wait_for_log(re.compile(" - " + re.escape(last) + "$"), FETCH_TIMEOUT, start)
                desk.sync(win)
                copied = app.log_lines()[start:]
                self.assertEqual(texts(copied)[-1], last, copied)
                log = desk.accessible_text(app.pid, "text", "Status log").split("\n")
                self.assertEqual(log[:len(copied)], copied[::-1], "the window shows the copy")
                shown = desk.accessible_text(app.pid, "text", "Last fetched page")
                shown = shown.replace("\r", "")
                self.assertTrue(shown.endswith(page), shown)
                if name == "nginx page":
                    self.assertIn("X-Name: file<U+202E>txt.exe", shown.split("\n"))
                else:
                    self.assertEqual(shown, page)
                    tip = wait_until(lambda: item.tooltip_text() if "Exception" in
                                     item.tooltip_text() else None, "the exception in the tip")
                    self.assertEqual(texts([tip]), [last])
                for where, text in [("log", "\n".join(log)), ("copy", app.stderr()),
                                    ("page view", shown), ("tip", item.tooltip_text())]:
                    self.assertEqual([c for c in TURNING if c in text], [], where)
        app.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())

    def test_timestamps_have_ascii_digits_in_every_locale(self):
        web = self.enterContext(Nginx(PAGES, LOCATIONS))
        desk = self.enterContext(Desktop(tray=True, accessibility=True))
        # locale, how its Connected line reads: the locale's patterns, separators and
        # markers (ar_EG orders its date with U+200F), and the digits of the figures
        cases = [
            ("ar_EG.UTF-8", "[0-9]{1,2}\u200f/[0-9]{1,2}\u200f/[0-9]{4}"
                            "(?: [0-9]{1,2}:[0-9]{2}:[0-9]{2} [\u0635\u0645])?"),
            ("fa_IR.UTF-8", "[0-9]{4}/[0-9]{1,2}/[0-9]{1,2}(?: [0-9]{1,2}:[0-9]{2}:[0-9]{2})?"),
        ]
        for name, stamp in cases:
            with self.subTest(name):
                app = desk.launch([BINARY], extra_env={"LC_ALL": name, "LANG": name})
                win = desk.wait_for_window(TITLE, pid=app.pid)
                app.wait_for_log(BANNER)
                desk.sync(win)
                self.type_url(desk, app, win, web.url("/page.html"))
                start = len(app.log_lines())
                desk.click(win, *BUTTON_TEST)
                app.wait_for_log(re.compile(" - Disconnected: OK$"), FETCH_TIMEOUT, start)
                connected = app.log_lines()[start]
                log = desk.accessible_text(app.pid, "text", "Status log").split("\n")
                # Stopped first, so that the next locale's copy is not the second one.
                app.send_signal(signal.SIGTERM)
                self.assertEqual(app.wait(), 0, app.stderr())
                self.assertRegex(connected, "^" + stamp + " - Connected: OK$")
                self.assertIn(connected, log)

    def type_url(self, desk, app, win, url):
        desk.click(win, *EDIT_WEB)
        desk.key("ctrl+a")
        desk.type_text(url)
        wait_until(lambda: desk.accessible_text(app.pid, "text", "Webpage") == url,
                   f"the Webpage box to hold {url}")

    def assertPageView(self, desk, app, page):
        """The page view holds the header lines, an empty line and the page."""
        shown = desk.accessible_text(app.pid, "text", "Last fetched page").replace("\r", "")
        if not page:
            self.assertEqual(shown, "")
            return
        headers, sep, body = shown.partition("\n\n")
        self.assertEqual(sep, "\n\n", shown)
        self.assertEqual(body, page.decode())
        header_lines = headers.split("\n")
        self.assertIn(f"Content-Length: {len(page)}", header_lines)
        self.assertIn("Server: nginx", header_lines)
        self.assertFalse(any(line.startswith("HTTP/") for line in header_lines), headers)


if __name__ == "__main__":
    BINARY, argv = binary_and_argv()
    unittest.main(argv=argv, verbosity=2)

#!/usr/bin/python3
"""The Test button against a real nginx on loopback: the page typed into the
Webpage box is fetched, and the status log and the page view tell what came
back (a page, a 404, a redirect that is not followed, a large file, a refused
connection).

    /usr/bin/python3 test_fetch_nginx.py --binary build/src/app/tevrin [unittest options]
"""

import http.client
import re
import signal
import unittest

from e2e_common import BANNER, TITLE, binary_and_argv, crash_lines
from harness import STAMPED, Desktop, wait_until
from nginx import Nginx, free_port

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
LOCATIONS = """
        error_page 404 /404.html;
        location = /404.html { internal; }
        location = /old.html { return 301 /page.html; }
"""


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
            ("refused", f"http://127.0.0.1:{closed}/page.html",
             ["Connected: [10061] Connection refused",
              "Exception 10061: [10061] Connection refused"], b"", 0),
        ]

        desk = self.enterContext(Desktop(tray=True, accessibility=True))
        app = desk.launch([BINARY])
        win = desk.wait_for_window(TITLE, pid=app.pid)
        app.wait_for_log(BANNER)
        desk.sync(win)
        for name, url, expected, page, requests in cases:
            with self.subTest(name):
                self.type_url(desk, app, win, url)
                start = len(app.log_lines())
                served = len(web.access_log())
                desk.click(win, *BUTTON_TEST)
                app.wait_for_log(re.compile(" - " + re.escape(expected[-1]) + "$"),
                                 FETCH_TIMEOUT, start)
                # Whatever the fetch's end still sets off has run after this.
                desk.sync(win)
                self.assertEqual(texts(app.log_lines()[start:]), expected, app.stderr())
                self.assertEqual(len(web.access_log()) - served, requests, web.access_log())
                if page is not None:
                    self.assertPageView(desk, app, page)
        # The program's own request, after the test's reference fetch.
        self.assertRegex(web.access_log()[1], r'"GET /page\.html HTTP/1\.0" 200 %d ' % len(PAGE))
        app.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())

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

#!/usr/bin/env python3
"""One site of the two-site security checks on 127.0.0.1: prints its port, then serves until
terminated. Every request is appended to LOG as "PORT METHOD PATH"; the victim's /showcookie
adds "COOKIE-HEADER <the request's Cookie header>". OTHER is the other site's base URL, put in
place of "{other}" in the pages; the hostile site is reached as "localhost", the victim as
"127.0.0.1", so that the two are different origins and keep different cookies.

  /secret            the victim's page: a cookie, an ETag, and a Refresh whose relative URL
                     carries a token ("/next?token=REFRESHTOKEN99")
  /redirect?to=URL   302 to URL
  /setho             an HttpOnly cookie, and a script that writes document.cookie over it and
                     then asks /showcookie
  /refresh.html      sends the window to the other site's /secret
  /xhr.html          an XMLHttpRequest through /redirect to the other site's /secret; reports
                     what it could read to /log?xhr=
  /popups.html       window.open and a form with target _blank, both from timers; /log?done
  /log, /next, /blank.html, /showcookie   small answers
"""

import http.server
import socketserver
import sys
import urllib.parse

LOG = open(sys.argv[1], "a", buffering=1)
OTHER = sys.argv[2] if len(sys.argv) > 2 else ""

PAGES = {
    "/refresh.html": """<html><body>refresh
<script>setTimeout(function () { location.href = "{other}/secret"; }, 200);</script></body></html>""",
    "/xhr.html": """<html><body>xhr<script>
function report(tag, text) { new Image().src = "/log?" + tag + "=" + escape(text); }
var x = new XMLHttpRequest();
x.onreadystatechange = function () {
  if (x.readyState == 4)
    report("xhr", "status=" + x.status + " text=" + x.responseText + " headers=" + x.getAllResponseHeaders());
};
x.open("GET", "/redirect?to=" + escape("{other}/secret"), true);
x.send(null);
</script></body></html>""",
    "/popups.html": """<html><body>
<form target="_blank" action="/blank.html" method="get"><input type="hidden" name="via" value="form"></form>
<script>
setTimeout(function () { window.open("/blank.html?via=open"); }, 100);
setTimeout(function () { document.forms[0].submit(); }, 200);
setTimeout(function () { new Image().src = "/log?done"; }, 2000);
</script></body></html>""",
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, body, ctype="text/html", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        LOG.write("%d %s %s\n" % (self.server.server_address[1], self.command, self.path))
        url = urllib.parse.urlparse(self.path)
        if url.path == "/redirect":
            target = urllib.parse.parse_qs(url.query).get("to", ["/"])[0]
            self.reply(302, b"", headers=[("Location", target)])
        elif url.path == "/secret":
            self.reply(200, b"<html><body>SECRET-BALANCE-12345</body></html>",
                       headers=[("Set-Cookie", "session=VICTIMSESSION42; Path=/"), ("ETag", '"etag-victim-7777"'),
                                ("Refresh", "1; url=/next?token=REFRESHTOKEN99")])
        elif url.path == "/setho":
            self.reply(200, b"<html><body>ho<script>setTimeout(function () {"
                       b" document.cookie = 'sid=ATTACKER; path=/';"
                       b" new Image().src = '/showcookie'; }, 100);</script></body></html>",
                       headers=[("Set-Cookie", "sid=SERVERSECRET; Path=/; HttpOnly")])
        elif url.path == "/showcookie":
            LOG.write("COOKIE-HEADER %s\n" % self.headers.get("Cookie"))
            self.reply(200, b"", "image/gif")
        elif url.path == "/log":
            self.reply(200, b"", "image/gif")
        elif url.path in PAGES:
            self.reply(200, PAGES[url.path].replace("{other}", OTHER).encode())
        else:
            self.reply(200, b"<html><body>own</body></html>")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass

#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the script request and proxy auto-config tests; prints
its port, then serves until terminated:

  /echo            the method, the request line's target, the header lines and the body, as text
  /latin1          "caf\\xe9" declared as ISO-8859-1
  /declared        an XML declaration naming ISO-8859-1 and no charset in the header
  /data.xml        a small XML document as text/xml
  /broken.xml      text/xml that does not parse
  /redirect        302 to /echo?moved (to /redirect?to=URL: to URL)
  /secret          "SECRET-TEXT" with a cookie, an ETag, a Refresh and a Last-Modified header
  /missing         404 with the reason "Not Here"
  /slow            waits 30 seconds before answering
  /files/NAME      the file NAME of the folder given as the first argument

Each request is noted in that folder's requests.log (when it exists): its target and the Via
header a proxy added ("-" without one).
"""

import http.server
import os
import sys
import time
import urllib.parse

FOLDER = sys.argv[1] if len(sys.argv) > 1 else "."


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, body, ctype, reason=None, extra=()):
        self.send_response(status, reason)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("X-Test", "yes")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def answer(self):
        if os.path.isdir(FOLDER):
            with open(os.path.join(FOLDER, "requests.log"), "a") as log:
                log.write("%s %s\n" % (self.path, self.headers.get("Via", "-")))
        path = self.path.split("?")[0]
        if path == "/echo":
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            text = "%s %s\n%s\n" % (self.command, self.path, str(self.headers).strip())
            self.reply(200, text.encode("latin-1") + b"\n" + body, "text/plain; charset=utf-8")
        elif path == "/latin1":
            self.reply(200, b"caf\xe9", "text/plain; charset=iso-8859-1")
        elif path == "/declared":
            self.reply(200, b'<?xml version="1.0" encoding="ISO-8859-1"?><a>\xe9</a>', "text/plain")
        elif path == "/data.xml":
            self.reply(200, b'<?xml version="1.0"?><list><item id="a">one</item><item id="b">two</item></list>',
                       "text/xml")
        elif path == "/broken.xml":
            self.reply(200, b"<list><item></list", "text/xml")
        elif path == "/redirect":
            query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
            self.reply(302, b"", "text/plain", extra=[("Location", query.get("to", ["/echo?moved"])[0])])
        elif path == "/secret":
            self.reply(200, b"SECRET-TEXT", "text/html",
                       extra=[("Set-Cookie", "secret=SECRET-COOKIE; Path=/"), ("ETag", '"etag-secret"'),
                              ("Refresh", "5; url=/next?token=SECRET-TOKEN"),
                              ("Last-Modified", "Wed, 01 Jan 2020 00:00:00 GMT")])
        elif path == "/missing":
            self.reply(404, b"no", "text/plain", reason="Not Here")
        elif path == "/slow":
            time.sleep(30)
            self.reply(200, b"late", "text/plain")
        elif path.startswith("/files/"):
            name = os.path.basename(path[len("/files/"):])
            try:
                with open(os.path.join(FOLDER, name), "rb") as source:
                    body = source.read()
            except OSError:
                self.reply(404, b"none", "text/plain")
                return
            types = {".pac": "application/x-ns-proxy-autoconfig", ".xml": "text/xml", ".html": "text/html"}
            self.reply(200, body, types.get(os.path.splitext(name)[1], "text/plain"))
        else:
            self.reply(404, b"none", "text/plain")

    do_GET = answer
    do_POST = answer
    do_HEAD = answer


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass

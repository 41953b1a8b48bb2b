#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 that asks for Basic or Digest credentials (RFC 2617).

Prints its port on the first line of standard output, then serves until killed. The path
chooses the challenge:
  /basic             Basic realm="tolm"
  /digest            Digest, MD5, no qop (RFC 2069 answers)
  /digest-qop        Digest, MD5, qop="auth,auth-int"
  /digest-sess       Digest, MD5-sess, no qop
  /digest-sess-qop   Digest, MD5-sess, qop="auth"
  /digest-token      Digest with unquoted token values
  /digest-then-basic both challenges, Digest first
  /basic-then-digest both challenges, Basic first
  /cached            a page with a Last-Modified date, 304 to a conditional request
  /stats             how many 304 answers /cached gave
  /set-cookie        sets the cookie seen=1
  /echo-cookie       the Cookie field it received
  /echo-proxy-auth   the Proxy-Authorization field it received
  /proxy-407         a 407 with a Basic proxy challenge, as if it were a proxy
The only account is alice with the password "wonder land". Digest answers with qop must
count their nonce uses upwards and never reuse a client nonce."""

import base64
import hashlib
import http.server
import re
import sys

USER = "alice"
PASSWORD = "wonder land"
REALM = "tolm"
NONCE = "dcd98b7102dd2f0e8b11d0f600bfb0c093"
OPAQUE = "5ccc069c403ebaf9f0171e9517f40e41"
seen_cnonces = set()
last_nc = {}
not_modified = 0


def md5(text):
    return hashlib.md5(text if isinstance(text, bytes) else text.encode("latin-1")).hexdigest()


def digest_fields(header):
    return {k.lower(): v1 or v2 for k, v1, v2 in re.findall(r'(\w+)=(?:"([^"]*)"|([^\s,]*))', header)}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def challenge(self, kind):
        if kind == "basic":
            return 'Basic realm="%s"' % REALM
        algorithm = "MD5-sess" if "sess" in kind else "MD5"
        if kind == "digest-token":
            return "Digest realm=%s, nonce=%s, algorithm=MD5, qop=auth" % (REALM, NONCE)
        text = 'Digest realm="%s", nonce="%s", opaque="%s", algorithm=%s' % (REALM, NONCE, OPAQUE, algorithm)
        if kind == "digest-qop":
            text += ', qop="auth,auth-int"'
        elif kind == "digest-sess-qop":
            text += ', qop="auth"'
        return text

    def check_digest(self, header, kind):
        f = digest_fields(header)
        if f.get("username") != USER or f.get("realm") != REALM or f.get("nonce") != NONCE:
            return False
        if f.get("uri") != self.path:
            return False
        ha1 = md5("%s:%s:%s" % (USER, REALM, PASSWORD))
        if "sess" in kind:
            if not f.get("cnonce"):
                return False
            ha1 = md5(bytes.fromhex(ha1) + (":%s:%s" % (NONCE, f["cnonce"])).encode())
        ha2 = md5("%s:%s" % (self.command, f["uri"]))
        wants_qop = kind in ("digest-qop", "digest-sess-qop", "digest-token")
        if wants_qop:
            if f.get("qop") != "auth" or not f.get("nc") or not f.get("cnonce"):
                return False
            nc = int(f["nc"], 16)
            if nc <= last_nc.get(kind, 0) or f["cnonce"] in seen_cnonces:
                return False
            last_nc[kind] = nc
            seen_cnonces.add(f["cnonce"])
            expected = md5("%s:%s:%s:%s:auth:%s" % (ha1, NONCE, f["nc"], f["cnonce"], ha2))
        else:
            if f.get("qop"):
                return False
            expected = md5("%s:%s:%s" % (ha1, NONCE, ha2))
        if kind != "digest-token" and f.get("opaque") != OPAQUE:
            return False
        return f.get("response") == expected

    def plain(self, code, body, *fields):
        body = body.encode()
        self.send_response(code)
        for name, value in fields:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        global not_modified
        kind = self.path.strip("/")
        if kind == "cached":
            if self.headers.get("If-Modified-Since"):
                not_modified += 1
                self.send_response(304)
                self.send_header("Connection", "close")
                self.end_headers()
                return
            return self.plain(200, "cached body", ("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"))
        if kind == "stats":
            return self.plain(200, "304: %d" % not_modified, ("Cache-Control", "no-store"))
        if kind == "set-cookie":
            return self.plain(200, "set", ("Set-Cookie", "seen=1; Path=/"), ("Cache-Control", "no-store"))
        if kind == "echo-cookie":
            return self.plain(200, "cookie: " + self.headers.get("Cookie", ""), ("Cache-Control", "no-store"))
        if kind == "echo-proxy-auth":
            return self.plain(200, "proxy-auth: " + self.headers.get("Proxy-Authorization", ""),
                              ("Cache-Control", "no-store"))
        if kind == "proxy-407":
            return self.plain(407, "not a proxy", ("Proxy-Authenticate", 'Basic realm="gate"'),
                              ("Cache-Control", "no-store"))
        header = self.headers.get("Authorization", "")
        ok = False
        if header.startswith("Basic ") and kind in ("basic", "basic-then-digest"):
            ok = base64.b64decode(header[6:]).decode("latin-1") == "%s:%s" % (USER, PASSWORD)
        elif header.startswith("Digest ") and kind != "basic" and kind != "basic-then-digest":
            ok = self.check_digest(header[7:], "digest" if kind == "digest-then-basic" else kind)
        if ok:
            body = ("ok " + header.split(" ")[0]).encode()
            self.send_response(200)
        else:
            body = b"<html>401: who are you?</html>"
            self.send_response(401)
            if kind == "digest-then-basic":
                self.send_header("WWW-Authenticate", self.challenge("digest"))
                self.send_header("WWW-Authenticate", self.challenge("basic"))
            elif kind == "basic-then-digest":
                self.send_header("WWW-Authenticate", self.challenge("basic"))
                self.send_header("WWW-Authenticate", self.challenge("digest"))
            else:
                self.send_header("WWW-Authenticate", self.challenge(kind))
            self.send_header("Content-Type", "text/html; charset=iso-8859-1")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()

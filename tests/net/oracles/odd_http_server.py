#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 whose replies are the awkward ones real servers send.

Prints its port on the first line of standard output, then serves until killed. The request
path chooses the reply; every reply is written in pieces with pauses, so that it crosses the
client's reads, and a reply that ends at its length or its last chunk leaves the connection
open for the client's next request:
  /http09            no status line: an HTML document, then the close (HTTP/0.9)
  /blank-then-html   carriage returns, then an HTML document without status line
  /not-html          no status line and no HTML: a line of text, then the close
  /chunked-trailer   chunked, a chunk extension whose quoted value holds ";", and a trailer
  /chunked-lf        chunked with every line ended by a bare LF
  /interim           "100 Continue" with a header field, then the final "200"
  /cut-header        a header block the close cuts off
  /endless-status    a status line that never ends
  /empty             the close without a byte
  /slow-complete     a reply with its length, dripped over about a second
  /stall-after-body  2,000 of 10,000 announced bytes, then nothing until the client goes
  /stall-at-once     nothing at all until the client goes
  /stall-after-head  a header block announcing 10,000 bytes, then nothing until the client goes
  /multipart         a multipart/mixed answer of three parts of their own types
  /deflate-zlib      a body in the zlib format, Content-Encoding: deflate
  /deflate-raw       a raw deflate body, Content-Encoding: deflate
  /deflate-bomb      a deflate body that would decode to 8 MB
  /deflate-corrupt   a zlib body whose check value is wrong
The body of the compressed paths is BODY; the multipart parts are PARTS. A path with "-whole"
after it is the same reply written in one piece, so that a read takes the header and body at
once."""

import socket
import socketserver
import sys
import threading
import time
import zlib

BODY = b"".join(b"<p>line %d of the compressed page</p>\n" % i for i in range(3000))
PARTS = [
    (b"text/plain", b"first part\r\n"),
    (b"text/html", b"<p>second part</p>"),
    (b"application/octet-stream", bytes(range(256)) * 4),
]


WHOLE = threading.local()


def pieces(conn, *chunks, pause=0.02):
    if getattr(WHOLE, "on", False):
        chunks = (b"".join(chunks),)
    for chunk in chunks:
        conn.sendall(chunk)
        time.sleep(pause)


def hold(conn):
    """Keeps the connection open, sending nothing, until the client closes it."""
    conn.settimeout(30)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def deflated(raw):
    compressor = zlib.compressobj(6, zlib.DEFLATED, -15 if raw else 15)
    return compressor.compress(BODY) + compressor.flush()


def multipart():
    boundary = b"tolm-part-boundary"
    body = b"preamble to ignore\r\n"
    for kind, data in PARTS:
        body += b"--" + boundary + b"\r\nContent-Type: " + kind + b"\r\n\r\n" + data + b"\r\n"
    body += b"--" + boundary + b"--\r\nepilogue\r\n"
    head = (b"HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=\"%s\"\r\nContent-Length: %d\r\n\r\n"
            % (boundary, len(body)))
    return head, body


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        """Answers the connection's requests in turn while each reply ends at its length or its
        last chunk, as a server keeping connections alive does."""
        try:
            while self.answer(self.request):
                pass
        except OSError:
            pass

    def answer(self, conn):
        """Answers one request; True when the connection may carry the next."""
        request = b""
        conn.settimeout(30)
        while b"\r\n\r\n" not in request:
            data = conn.recv(4096)
            if not data:
                return False
            request += data
        path = request.split(b" ")[1] if b" " in request else b"/"
        name = path.split(b"?")[0]
        WHOLE.on = name.endswith(b"-whole")
        if WHOLE.on:
            name = name[:-len(b"-whole")]
        if name == b"/http09":
            pieces(conn, b"<html><body>zero", b" nine</body></html>\n")
        elif name == b"/blank-then-html":
            pieces(conn, b"\r\r\r<p>after blanks</p>", b"\n")
        elif name == b"/not-html":
            pieces(conn, b"plain words\r\n")
        elif name == b"/chunked-trailer":
            pieces(conn, b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n",
                   b"8;name=\"a;b\";level=2\r\nchunke", b"d \r\n5\r\nbody.\r\n",
                   b"0\r\nX-Checksum: 1234\r\nX-More: yes\r\n\r\n")
            return True
        elif name == b"/chunked-lf":
            pieces(conn, b"HTTP/1.1 200 OK\nContent-Type: text/plain\nTransfer-Encoding: chunked\n\n",
                   b"4\nbare\n3\n LF\n0\n\n")
            return True
        elif name == b"/interim":
            pieces(conn, b"HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n",
                   b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nfinal")
            return True
        elif name == b"/cut-header":
            pieces(conn, b"HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n")
        elif name == b"/endless-status":
            pieces(conn, b"HTTP/1.1 200 " + b"y" * 20000)
            hold(conn)
        elif name == b"/empty":
            pass
        elif name == b"/slow-complete":
            text = b"a slow but complete reply"
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % len(text))
            for i in range(0, len(text), 5):
                time.sleep(0.2)
                conn.sendall(text[i:i + 5])
            return True
        elif name == b"/stall-after-body":
            pieces(conn, b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10000\r\n\r\n",
                   b"s" * 2000)
            hold(conn)
        elif name == b"/stall-at-once":
            hold(conn)
        elif name == b"/stall-after-head":
            pieces(conn, b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 10000\r\n\r\n")
            hold(conn)
        elif name == b"/multipart":
            head, body = multipart()
            pieces(conn, head, body[:30], body[30:90], body[90:])
            return True
        elif name in (b"/deflate-zlib", b"/deflate-raw"):
            data = deflated(name == b"/deflate-raw")
            pieces(conn, b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: deflate\r\n"
                   b"Content-Length: %d\r\n\r\n" % len(data), data[:100], data[100:])
            return True
        elif name == b"/deflate-bomb":
            compressor = zlib.compressobj(9)
            data = compressor.compress(b"\0" * (8 << 20)) + compressor.flush()
            pieces(conn, b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: deflate\r\n"
                   b"Content-Length: %d\r\n\r\n" % len(data), data)
            return True
        elif name == b"/deflate-corrupt":
            data = bytearray(deflated(False))
            data[-1] ^= 0xFF
            pieces(conn, b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: deflate\r\n"
                   b"Content-Length: %d\r\n\r\n" % len(data), bytes(data))
            return True
        else:
            pieces(conn, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            return True
        return False


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

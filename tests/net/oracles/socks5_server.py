#!/usr/bin/env python3
"""A SOCKS5 firewall on 127.0.0.1 (RFC 1928, no authentication, CONNECT only). Prints its
port, then relays each connection to the host it asks for. Connections to "refused.invalid"
are answered with code 5 (connection refused); anything but SOCKS5 is dropped."""

import socket
import socketserver
import struct
import threading


def pipe(source, target):
    try:
        while True:
            data = source.recv(4096)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    finally:
        try:
            target.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class Handler(socketserver.BaseRequestHandler):
    def read(self, count):
        data = b""
        while len(data) < count:
            more = self.request.recv(count - len(data))
            if not more:
                raise ConnectionError
            data += more
        return data

    def handle(self):
        version, count = self.read(2)
        methods = self.read(count)
        if version != 5 or 0 not in methods:
            self.request.sendall(b"\x05\xff")
            return
        self.request.sendall(b"\x05\x00")
        version, command, _, kind = self.read(4)
        if kind == 3:
            host = self.read(self.read(1)[0]).decode()
        elif kind == 1:
            host = socket.inet_ntoa(self.read(4))
        else:
            return
        port = struct.unpack(">H", self.read(2))[0]
        if command != 1 or host == "refused.invalid":
            self.request.sendall(b"\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00")
            return
        try:
            upstream = socket.create_connection((host, port), timeout=5)
        except OSError:
            self.request.sendall(b"\x05\x04\x00\x01\x00\x00\x00\x00\x00\x00")
            return
        self.request.sendall(b"\x05\x00\x00\x01\x7f\x00\x00\x01" + struct.pack(">H", port))
        back = threading.Thread(target=pipe, args=(upstream, self.request), daemon=True)
        back.start()
        pipe(self.request, upstream)
        back.join()
        upstream.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()

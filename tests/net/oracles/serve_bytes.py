#!/usr/bin/env python3
"""Answers every connection on 127.0.0.1 with the bytes of a file, then closes.

    serve_bytes.py FILE

Listens on a port of its own choosing and prints it on the first line of standard output, then
serves until killed. Each connection's request is read through its empty line first."""

import socket
import sys
import threading

data = open(sys.argv[1], "rb").read()
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)


def answer(conn):
    conn.settimeout(10)
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            piece = conn.recv(65536)
            if not piece:
                break
            request += piece
        conn.sendall(data)
    except OSError:
        pass
    conn.close()


while True:
    conn, _ = listener.accept()
    threading.Thread(target=answer, args=(conn,), daemon=True).start()

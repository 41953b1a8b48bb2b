#!/usr/bin/python3
"""FTP servers for the FTP tests, on a free port of 127.0.0.1 (printed as the first line).

  ftp_server.py ROOT [--user NAME:PASSWORD] [--no-anonymous] [--log FILE] [--no-active] [--slow]
      pyftpdlib serving ROOT read-only; each command it gets is written to FILE ("USER x").
      With --no-active, PORT and EPRT are refused (a server behind a firewall); with --slow,
      files go out at 400 KB a second.
  ftp_server.py --hostile MODE
      a server that misbehaves on purpose:
        endless-reply    the greeting is a multi-line reply that never ends
        endless-listing  LIST sends listing lines for ever
        endless-line     LIST sends one line that never ends
        dotdot-listing   LIST names "../" entries; RETR of any name sends "evil"
"""
import os
import socket
import sys
import threading


def hostile(mode):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print(listener.getsockname()[1], flush=True)

    def session(conn):
        f = conn.makefile("rb")
        data_listener = None

        def send(text):
            conn.sendall(text.encode() + b"\r\n")

        try:
            if mode == "endless-reply":
                send("220-Welcome")
                while True:
                    send("220-still welcoming you")
            send("220 ready")
            while True:
                line = f.readline()
                if not line:
                    return
                words = line.decode("latin-1").strip().split(" ", 1)
                cmd = words[0].upper()
                arg = words[1] if len(words) > 1 else ""
                if cmd == "USER":
                    send("331 password please")
                elif cmd == "PASS":
                    send("230 in")
                elif cmd == "CWD":
                    send("250 ok" if arg in ("/", "", "pub", "/pub") else "550 no such folder")
                elif cmd == "TYPE":
                    send("200 type set")
                elif cmd == "SIZE":
                    send("550 no size")
                elif cmd == "PASV":
                    data_listener = socket.socket()
                    data_listener.bind(("127.0.0.1", 0))
                    data_listener.listen(1)
                    port = data_listener.getsockname()[1]
                    send("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
                elif cmd in ("LIST", "RETR"):
                    send("150 here it comes")
                    data, _ = data_listener.accept()
                    try:
                        if cmd == "RETR":
                            data.sendall(b"evil")
                        elif mode == "endless-listing":
                            row = b"-rw-r--r--   1 ftp ftp 12 Jan  5 12:30 again and again\r\n" * 100
                            while True:
                                data.sendall(row)
                        elif mode == "endless-line":
                            while True:
                                data.sendall(b"x" * 65536)
                        else:
                            data.sendall(
                                b"-rw-r--r--   1 ftp ftp 4 Jan  5 12:30 ../evil\r\n"
                                b"-rw-r--r--   1 ftp ftp 4 Jan  5 12:30 ../../etc/passwd\r\n"
                                b"-rw-r--r--   1 ftp ftp 4 Jan  5 12:30 <b>bold</b>\r\n")
                    except OSError:
                        return
                    finally:
                        data.close()
                    send("226 done")
                elif cmd == "QUIT":
                    send("221 bye")
                    return
                else:
                    send("502 not here")
        except OSError:
            pass
        finally:
            conn.close()

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=session, args=(conn,), daemon=True).start()


def normal(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.disable(logging.CRITICAL)

    root = args[0]
    log = None
    authorizer = DummyAuthorizer()
    anonymous = True
    no_active = False
    slow = False
    i = 1
    while i < len(args):
        if args[i] == "--user":
            name, password = args[i + 1].split(":", 1)
            authorizer.add_user(name, password, root, perm="elr")
            i += 2
        elif args[i] == "--log":
            log = open(args[i + 1], "a", buffering=1)
            i += 2
        elif args[i] == "--no-anonymous":
            anonymous = False
            i += 1
        elif args[i] == "--no-active":
            no_active = True
            i += 1
        elif args[i] == "--slow":
            slow = True
            i += 1
        else:
            raise SystemExit("unknown argument " + args[i])
    if anonymous:
        authorizer.add_anonymous(root)

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if log is not None:
                log.write(line + "\n")
            if no_active and cmd in ("PORT", "EPRT"):
                self.respond("500 Active mode is not allowed here.")
                return
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    if slow:
        from pyftpdlib.handlers import ThrottledDTPHandler
        class Slow(ThrottledDTPHandler):
            read_limit = 400 * 1024
            write_limit = 400 * 1024
        Handler.dtp_handler = Slow
    Handler.banner = "tolm test server ready"
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--hostile":
        hostile(sys.argv[2])
    else:
        normal(sys.argv[1:])

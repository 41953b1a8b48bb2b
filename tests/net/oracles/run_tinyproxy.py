#!/usr/bin/env python3
"""Starts tinyproxy on a port of 127.0.0.1 asking for Basic credentials (pat, proxypw),
prints the port once it listens, and stops it when terminated. With --open it asks for no
credentials and names itself in a Via header of every request it passes on."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

def ask(port):
    """What answers a request on the port (tinyproxy names itself in its Server header)."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as connection:
        connection.sendall(b"GET / HTTP/1.0\r\n\r\n")
        answer = b""
        while b"\r\n\r\n" not in answer:
            block = connection.recv(4096)
            if not block:
                break
            answer += block
    return answer


def start():
    """tinyproxy takes its port from its configuration, so a free one is chosen first; another
    program may take it meanwhile, and then the next one is tried: the port counts as the proxy's
    once tinyproxy itself answers there, not when anything accepts a connection."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    with open(config, "w") as out:
        out.write("Port %d\nListen 127.0.0.1\nTimeout 10\nMaxClients 8\nLogLevel Critical\n" % port)
        if OPEN:
            out.write("ViaProxyName \"tolm-test-proxy\"\n")
        else:
            out.write("BasicAuth pat proxypw\nDisableViaHeader Yes\n")
        if os.getuid() == 0:
            out.write("User nobody\nGroup nogroup\n")
    proxy = subprocess.Popen(["tinyproxy", "-d", "-c", config], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    for _ in range(200):
        if proxy.poll() is not None:
            return None, 0
        try:
            answer = ask(port)
        except ConnectionRefusedError:
            time.sleep(0.02)  # not listening yet
            continue
        except OSError:
            answer = b""
        if b"tinyproxy" in answer.lower():
            return proxy, port
        break  # another program answers there
    proxy.kill()
    proxy.wait()
    return None, 0


OPEN = "--open" in sys.argv[1:]
folder = tempfile.mkdtemp(prefix="tolm-tinyproxy-")
config = os.path.join(folder, "tinyproxy.conf")
for _ in range(5):
    proxy, port = start()
    if proxy is not None:
        break
else:
    os.remove(config)
    os.rmdir(folder)
    sys.exit(1)


def stop(*_):
    # Only the signal here: the main thread's wait ends when the proxy has gone.
    proxy.terminate()


signal.signal(signal.SIGTERM, stop)
print(port, flush=True)
proxy.wait()
os.remove(config)
os.rmdir(folder)

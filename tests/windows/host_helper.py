#!/usr/bin/env python3
"""Linux-side services for Windows test programs running under Wine.

The Windows build has no TLS server library and cannot start tinyproxy, so
scripts/wine-run.sh starts this helper beside the Wine process. A test opens
one loopback connection per service and sends one line:

  TLS <plain port> [<front port> [untrusted]]
                                    -> "<front port>": TLS on 127.0.0.1 and
                                       ::1, relayed byte for byte to the
                                       plain server on 127.0.0.1; front port
                                       0 is any; "untrusted" presents the
                                       certificate the prefix does not trust
  PROXY <user|-> <password|->       -> "<port> <log file>": a tinyproxy

The service stops when the test closes the connection. Failures answer
"ERROR <reason>".

usage: host_helper.py CERT KEY PORT_FILE UNTRUSTED_CERT UNTRUSTED_KEY
"""
import os
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time


def pump(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(context, client, target):
    try:
        client.settimeout(30)
        tls = context.wrap_socket(client, server_side=True)
        tls.settimeout(None)
        upstream = socket.create_connection(("127.0.0.1", target))
        upstream.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    except (OSError, ssl.SSLError):
        client.close()
        return
    t = threading.Thread(target=pump, args=(upstream, tls), daemon=True)
    t.start()
    pump(tls, upstream)
    t.join()
    tls.close()
    upstream.close()


def accept_loop(listener, context, target, stop):
    listener.settimeout(0.2)
    while not stop.is_set():
        try:
            client, _ = listener.accept()
        except socket.timeout:
            continue
        except OSError:
            return
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=relay, args=(context, client, target), daemon=True).start()


def tls_front(conn, contexts, words):
    target = int(words[1])
    front = int(words[2]) if len(words) > 2 else 0
    context = contexts[len(words) > 3 and words[3] == "untrusted"]
    listeners = []
    v4 = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    v4.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # A test that restarts its service asks for the same front port again
    # at once; the earlier front lets go of it only when this helper has
    # seen that front's connection close, which may come a moment later.
    for attempt in range(100):
        try:
            v4.bind(("127.0.0.1", front))
            break
        except OSError:
            if front == 0 or attempt == 99:
                raise
            time.sleep(0.02)
    v4.listen(64)
    port = v4.getsockname()[1]
    listeners.append(v4)
    try:  # "localhost" may be tried as ::1 first
        v6 = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        v6.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        v6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        v6.bind(("::1", port))
        v6.listen(64)
        listeners.append(v6)
    except OSError:
        pass
    stop = threading.Event()
    for l in listeners:
        threading.Thread(target=accept_loop, args=(l, context, target, stop), daemon=True).start()
    conn.sendall(f"{port}\n".encode())
    wait_closed(conn)
    stop.set()
    for l in listeners:
        l.close()


def proxy(conn, words):
    user = words[1] if len(words) > 1 and words[1] != "-" else ""
    password = words[2] if len(words) > 2 and words[2] != "-" else ""
    folder = tempfile.mkdtemp(prefix="ck-proxy-")
    log = os.path.join(folder, "tinyproxy.log")
    for _ in range(5):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        conf = os.path.join(folder, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write(f'Port {port}\nListen 127.0.0.1\nTimeout 30\nLogFile "{log}"\nLogLevel Connect\n'
                    "MaxClients 50\nAllow 127.0.0.1\n")
            if user:
                f.write(f"BasicAuth {user} {password}\n")
        p = subprocess.Popen(["tinyproxy", "-d", "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        up = False
        for _ in range(250):
            if p.poll() is not None:
                break
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                up = True
                break
            except OSError:
                time.sleep(0.02)
        if up:
            conn.sendall(f"{port} {log}\n".encode())
            wait_closed(conn)
            p.terminate()
            try:
                p.wait(timeout=2)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
            return
        if p.poll() is None:
            p.kill()
            p.wait()
    conn.sendall(b"ERROR tinyproxy did not start\n")


def wait_closed(conn):
    try:
        while conn.recv(1024):
            pass
    except OSError:
        pass


def serve(conn, contexts):
    try:
        line = b""
        while not line.endswith(b"\n"):
            chunk = conn.recv(1)
            if not chunk:
                return
            line += chunk
        words = line.decode().split()
        if words and words[0] == "TLS":
            tls_front(conn, contexts, words)
        elif words and words[0] == "PROXY":
            proxy(conn, words)
        else:
            conn.sendall(b"ERROR unknown command\n")
    except Exception as e:  # a broken request must not stop the helper
        try:
            conn.sendall(f"ERROR {e}\n".encode())
        except OSError:
            pass
    finally:
        conn.close()


def main():
    cert, key, port_file, untrusted_cert, untrusted_key = sys.argv[1:6]
    contexts = []
    for c, k in ((cert, key), (untrusted_cert, untrusted_key)):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(c, k)
        contexts.append(context)
    control = socket.socket()
    control.bind(("127.0.0.1", 0))
    control.listen(64)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(control.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    while True:
        conn, _ = control.accept()
        threading.Thread(target=serve, args=(conn, contexts), daemon=True).start()


if __name__ == "__main__":
    main()

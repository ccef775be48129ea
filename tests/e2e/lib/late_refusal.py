"""A TLS 1.2 server that refuses every client a moment after its handshake, as rsyslog does when
the client is not a permitted peer: it closes the connection 10 ms after its last handshake
message, without reading anything. It sits behind a link that delays each direction
by 20 ms, as a network does (loopback answers at once): the client then has the server's last
handshake message some time before the server's close, and its report reaches the server only
after that close. Ends by itself after 120 s.

Usage: late_refusal.py PORT CERT KEY
"""

import socket
import ssl
import sys
import threading
import time

DELAY = 0.020  # each way
DECISION = 0.010  # from the server's handshake to its close


def delayed_pump(source, target):
    """Copies source to target, each chunk DELAY after it came; the end likewise."""
    pending = []
    lock = threading.Condition()
    done = []

    def reader():
        while True:
            try:
                chunk = source.recv(65536)
            except OSError:
                chunk = b""
            with lock:
                pending.append((time.monotonic() + DELAY, chunk))
                lock.notify()
            if not chunk:
                return

    def writer():
        while True:
            with lock:
                while not pending:
                    lock.wait()
                due, chunk = pending.pop(0)
            time.sleep(max(0.0, due - time.monotonic()))
            try:
                if chunk:
                    target.sendall(chunk)
                else:
                    target.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            if not chunk:
                done.append(True)
                return

    threading.Thread(target=reader, daemon=True).start()
    thread = threading.Thread(target=writer, daemon=True)
    thread.start()
    return thread


def refuse(context, connection):
    try:
        tls = context.wrap_socket(connection, server_side=True)
        time.sleep(DECISION)
        tls.close()
    except (OSError, ssl.SSLError):
        connection.close()


def main():
    port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert, key)
    inner = socket.socket()
    inner.bind(("127.0.0.1", 0))
    inner.listen(8)
    outer = socket.socket()
    outer.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    outer.bind(("127.0.0.1", port))
    outer.listen(8)
    print("listening", flush=True)
    deadline = time.monotonic() + 120
    outer.settimeout(1)
    while time.monotonic() < deadline:
        try:
            client, _ = outer.accept()
        except socket.timeout:
            continue
        server_side = socket.create_connection(inner.getsockname())
        connection, _ = inner.accept()
        threading.Thread(target=refuse, args=(context, connection), daemon=True).start()
        for source, target in ((client, server_side), (server_side, client)):
            delayed_pump(source, target)


if __name__ == "__main__":
    main()

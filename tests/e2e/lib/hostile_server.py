"""Servers on loopback that show what a TLS or TCP client must refuse or must notice. Each takes
connections until it is killed (or 120 s have passed) and appends every byte that it received
after its handshake to LOG, so that a test can see whether a report arrived.

Usage: hostile_server.py MODE PORT LOG [OPTIONS]
  MODE tls        a TLS server: --chain PEM (the certificates it sends, its own first) --key KEY
                  --versions MIN-MAX (1.0, 1.1, 1.2, 1.3; default 1.2-1.3)
                  --client-ca PEM (asks for a client certificate and requires one of that CA)
                  --sni NAME (ends the handshake unless the client named NAME)
                  --no-sni (ends the handshake when the client named anything)
                  --bind ADDRESS (default 127.0.0.1; "::1" for IPv6)
  MODE tcp-reset  a TCP server that reads what comes, then resets (SO_LINGER 0)
  MODE tcp-close  a TCP server that reads to the end, then closes
  MODE tcp-silent a TCP server that reads what comes and never closes nor resets
  MODE backlog    a TCP port whose accept queue is full: a connect gets no answer
Writes "ready" to standard output once it listens.
"""

import argparse
import socket
import ssl
import struct
import sys
import threading
import time

VERSIONS = {
    "1.0": ssl.TLSVersion.TLSv1,
    "1.1": ssl.TLSVersion.TLSv1_1,
    "1.2": ssl.TLSVersion.TLSv1_2,
    "1.3": ssl.TLSVersion.TLSv1_3,
}


def listener(address, port, backlog=16):
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    server = socket.socket(family, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((address, port))
    server.listen(backlog)
    return server


def record(log, data):
    with open(log, "ab") as out:
        out.write(data)


def read_all(connection, log, until_end=True):
    connection.settimeout(3)
    try:
        while True:
            data = connection.recv(65536)
            if not data:
                return
            record(log, data)
            if not until_end:
                return
    except (OSError, ssl.SSLError):
        return


def tls_context(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    # Old versions, small keys and SHA-1 are what some of these servers show: allow them here.
    context.set_ciphers("ALL:@SECLEVEL=0")
    low, high = args.versions.split("-")
    context.minimum_version = VERSIONS[low]
    context.maximum_version = VERSIONS[high]
    context.load_cert_chain(args.chain, args.key)
    if args.client_ca:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(args.client_ca)
    if args.sni or args.no_sni:

        def check_name(_socket, name, _context):
            if args.no_sni and name is not None:
                return ssl.ALERT_DESCRIPTION_ILLEGAL_PARAMETER
            if args.sni and name != args.sni:
                return ssl.ALERT_DESCRIPTION_UNRECOGNIZED_NAME
            return None

        context.sni_callback = check_name
    return context


def serve_tls(server, args):
    context = tls_context(args)
    while True:
        connection, _ = server.accept()
        connection.settimeout(3)
        try:
            wrapped = context.wrap_socket(connection, server_side=True)
        except (OSError, ssl.SSLError) as error:
            print(f"handshake refused: {error}", file=sys.stderr, flush=True)
            connection.close()
            continue
        threading.Thread(target=tls_session, args=(wrapped, args.log), daemon=True).start()


def tls_session(wrapped, log):
    read_all(wrapped, log)
    try:
        wrapped.close()
    except OSError:
        pass


def serve_tcp(server, args):
    while True:
        connection, _ = server.accept()
        threading.Thread(target=tcp_session, args=(connection, args), daemon=True).start()


def tcp_session(connection, args):
    if args.mode == "tcp-reset":
        read_all(connection, args.log, until_end=False)
        time.sleep(0.1)  # the rest of the report, and our client's end, have come by now
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        connection.close()
    elif args.mode == "tcp-close":
        read_all(connection, args.log)
        connection.close()
    else:  # tcp-silent: holds the connection open
        read_all(connection, args.log)
        time.sleep(60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["tls", "tcp-reset", "tcp-close", "tcp-silent", "backlog"])
    parser.add_argument("port", type=int)
    parser.add_argument("log")
    parser.add_argument("--chain")
    parser.add_argument("--key")
    parser.add_argument("--versions", default="1.2-1.3")
    parser.add_argument("--client-ca")
    parser.add_argument("--sni")
    parser.add_argument("--no-sni", action="store_true")
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args()
    threading.Timer(120, lambda: __import__("os")._exit(0)).start()
    if args.mode == "backlog":
        server = listener(args.bind, args.port, backlog=0)
        # Never accepted: these fill the queue, and the kernel drops any further SYN.
        fillers = []
        for _ in range(4):
            filler = socket.socket()
            filler.setblocking(False)
            filler.connect_ex((args.bind, args.port))
            fillers.append(filler)
        time.sleep(0.3)
        print("ready", flush=True)
        time.sleep(120)
        return
    server = listener(args.bind, args.port)
    print("ready", flush=True)
    if args.mode == "tls":
        serve_tls(server, args)
    else:
        serve_tcp(server, args)


if __name__ == "__main__":
    main()

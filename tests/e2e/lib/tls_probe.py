"""A TLS server that notes what each client did: the name it sent by SNI ("-" for none), the
version agreed on, and how many bytes it sent before its end, one line per connection in LOG:
"sni=logs.vc.test version=TLSv1.2 bytes=123". Any certificate, weak ones too (OpenSSL's
security level 0); no client certificate asked for.
Serves one connection at a time on loopback; ends by itself after 120 s.

Usage: tls_probe.py PORT CERT KEY LOG
"""

import socket
import ssl
import sys
import threading
import time


def serve(listener, context, log):
    while True:
        connection, _ = listener.accept()
        sent = {"sni": "-"}

        def note_name(_socket, name, _context):
            sent["sni"] = name or "-"

        context.sni_callback = note_name
        received = 0
        version = "-"
        try:
            connection.settimeout(10)
            with context.wrap_socket(connection, server_side=True) as tls:
                version = tls.version()
                while True:
                    chunk = tls.recv(65536)
                    if not chunk:
                        break
                    received += len(chunk)
        except (OSError, ssl.SSLError):
            pass
        with open(log, "a") as out:
            out.write(f"sni={sent['sni']} version={version} bytes={received}\n")


def main():
    port, cert, key, log = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.set_ciphers("DEFAULT:@SECLEVEL=0")  # weak keys and signatures are served too
    context.load_cert_chain(cert, key)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    threading.Thread(target=serve, args=(listener, context, log), daemon=True).start()
    time.sleep(120)


if __name__ == "__main__":
    main()

"""An RFC 3161 timestamp server on loopback, for signing tests: every POSTed request is answered
by `openssl ts -reply` with the TSA certificate and key that the openssl configuration names.
Prints its port once it listens; ends by itself after 120 s.

Usage: timestamp_server.py OPENSSL_CONFIG
"""

import http.server
import subprocess
import sys
import tempfile
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as folder:
            with open(folder + "/query.tsq", "wb") as out:
                out.write(query)
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", sys.argv[1],
                 "-queryfile", folder + "/query.tsq", "-out", folder + "/reply.tsr"],
                capture_output=True, check=False)
            if made.returncode != 0:
                self.send_error(500, made.stderr.decode(errors="replace")[:200])
                return
            with open(folder + "/reply.tsr", "rb") as reply_file:
                reply = reply_file.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Timer(120, server.shutdown).start()
server.serve_forever()

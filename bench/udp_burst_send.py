#!/usr/bin/env python3
"""Sends one report per simulated machine to 127.0.0.1:PORT as UDP datagrams.

    udp_burst_send.py PORT COUNT SPREAD DATAGRAM_FILE

DATAGRAM_FILE holds one datagram exactly as the agent sent it (RFC 5424); machine i sends it
under the host name pc00000 + i. Each machine has an offset of its own inside SPREAD seconds
(uniform and seeded, so the same machine gets the same offset every run, as the timer's fixed
random delay gives it); SPREAD 0 sends every datagram back to back, as fast as one socket goes.
Prints the seconds the sending took.
"""
import random
import socket
import sys
import time


def main():
    port, count, spread = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    with open(sys.argv[4], "rb") as f:
        version, stamp, _host, rest = f.read().split(b" ", 3)
    rng = random.Random(20270102)
    machines = sorted((rng.uniform(0, spread), i) for i in range(count))
    datagrams = {i: b" ".join((version, stamp, b"pc%05d" % i, rest)) for _, i in machines}
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = ("127.0.0.1", port)
    start = time.monotonic()
    for offset, i in machines:
        wait = start + offset - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        sender.sendto(datagrams[i], target)
    print(f"{time.monotonic() - start:.2f}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A FUSE filesystem of the test's own that stands for a network share, mounted with the type
fuse.sshfs, served straight through /dev/fuse (the kernel's FUSE protocol, <linux/fuse.h>).

    fuse_share.py MOUNTPOINT SOURCE silent          never answers FUSE_STATFS: a share whose
                                                    server stopped answering
    fuse_share.py MOUNTPOINT SOURCE failing         answers it with EIO: a share whose server
                                                    answers that it cannot tell
    fuse_share.py MOUNTPOINT SOURCE hung            answers nothing but the mount and the
                                                    root's attributes: listing or opening
                                                    anything in it waits for ever
    fuse_share.py MOUNTPOINT SOURCE TOTAL_GIB FREE_GIB  answers it with these sizes

Prints "mounted" once mounted, then "statfs" for each FUSE_STATFS request. Needs root; run it in
a mount namespace of the test's own (unshare -m), where the mount goes with the namespace.
"""
import ctypes
import os
import struct
import sys

FUSE_GETATTR, FUSE_STATFS, FUSE_INIT = 3, 17, 26
NO_REPLY = {2, 36, 42}  # FORGET, INTERRUPT, BATCH_FORGET
EIO, ENOSYS = 5, 38
MS_NOSUID, MS_NODEV = 2, 4
BLOCK = 4096


def reply(fd, unique, body=b"", error=0):
    os.write(fd, struct.pack("<IiQ", 16 + len(body), -error, unique) + body)


def init_reply(arg):
    major, minor, max_readahead, _flags = struct.unpack_from("<IIII", arg)
    # fuse_init_out of protocol 7.31: no flags asked for, writes of one page.
    return struct.pack("<IIIIHHIIHHII", 7, min(minor, 31), max_readahead, 0, 16, 12, BLOCK, 1,
                       0, 0, 0, 0) + bytes(24)


def statfs_reply(total_gib, free_gib):
    blocks, free = (total_gib << 30) // BLOCK, (free_gib << 30) // BLOCK
    # fuse_kstatfs: blocks, bfree, bavail, files, ffree, bsize, namelen, frsize, padding, spare
    return struct.pack("<QQQQQIIII", blocks, free, free, 1000, 500, BLOCK, 255, BLOCK, 0) + bytes(24)


def root_attr_reply():
    # fuse_attr_out: valid for 1 s, then fuse_attr of a directory owned by root.
    attr = struct.pack("<QQQQQQIIIIIIIIII", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0o40755, 2, 0, 0, 0,
                       BLOCK, 0)
    return struct.pack("<QII", 1, 0, 0) + attr


def main():
    mountpoint, source, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
    silent, failing, hung = sizes == ["silent"], sizes == ["failing"], sizes == ["hung"]
    fd = os.open("/dev/fuse", os.O_RDWR)
    libc = ctypes.CDLL(None, use_errno=True)
    options = f"fd={fd},rootmode=40000,user_id=0,group_id=0".encode()
    if libc.mount(source.encode(), mountpoint.encode(), b"fuse.sshfs", MS_NOSUID | MS_NODEV,
                  options) != 0:
        sys.exit(f"mount {mountpoint}: {os.strerror(ctypes.get_errno())}")
    print("mounted", flush=True)
    while True:
        try:
            request = os.read(fd, 1 << 17)
        except OSError:
            return  # unmounted
        _length, opcode, unique = struct.unpack_from("<IIQ", request)
        arg = request[40:]  # after fuse_in_header
        if opcode == FUSE_INIT:
            reply(fd, unique, init_reply(arg))
        elif hung and opcode != FUSE_GETATTR:
            print("held", opcode, flush=True)
        elif opcode == FUSE_STATFS:
            print("statfs", flush=True)
            if failing:
                reply(fd, unique, error=EIO)
            elif not silent:
                reply(fd, unique, statfs_reply(int(sizes[0]), int(sizes[1])))
        elif opcode == FUSE_GETATTR:
            reply(fd, unique, root_attr_reply())
        elif opcode not in NO_REPLY:
            reply(fd, unique, error=ENOSYS)


if __name__ == "__main__":
    main()

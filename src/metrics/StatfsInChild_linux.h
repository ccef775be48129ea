#pragma once

#include <sys/statfs.h>

// statfs(2) of a network share or a FUSE file system, asked by a child process of its own. A FUSE
// server (sshfs) that has taken the request and never answers keeps the asking thread in a wait
// that no signal ends (the kernel waits such a request out): in a thread of this process it would
// keep the process from ever ending. The child is left behind in it instead, and ends when the
// share answers or goes. Forked from a threaded process, the child makes only async-signal-safe
// calls, keeps no descriptor but its end of the pipe (a window's display connection among
// them), and always writes its answer, so no descriptor left open elsewhere can hold the read.
// False when the child could not be started, left without an answer, or statfs failed there
// (the share answered with an error): `status` is then left as it was.
bool StatfsInChild(const char* path, struct statfs& status);

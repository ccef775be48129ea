#pragma once

// Closes every file descriptor of the process but `keep`, in a child just forked from a threaded
// process: async-signal-safe calls only. close_range(2) does it in one call where the kernel has
// it (Linux 5.9 and later); elsewhere each descriptor below the process's limit is closed in
// turn. `try_close_range` false takes the second way at once (tests).
void CloseDescriptorsExcept(int keep, bool try_close_range = true);

#pragma once

#include <cstdint>
#include <string>

// A bound on the whole run, as a monitoring plugin owes its scheduler (`check --timeout`):
// whatever the run waits for (a folder on a hung network file system, a file that blocks),
// the answer comes at the limit.
class TRunLimit {
 public:
  virtual ~TRunLimit() = default;
  // From now on the run is bounded: should it not end within `ms`, `text` goes to standard
  // output instead of what the run writes, and the process ends with `code`.
  virtual void Start(int64_t ms, std::string text, int code) = 0;
};

// The real limit. A process blocked on a hung FUSE or NFS server cannot even be killed until
// the server answers, so the run goes on in a child process and this one waits for it: the
// child's standard output and exit status when it ends in time, else `text` and `code` at
// the limit (the child is killed, and ends whenever the kernel lets it). Start returns in the
// child; in this process it never returns.
class TChildRunLimit final : public TRunLimit {
 public:
  void Start(int64_t ms, std::string text, int code) override;
};

#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A bound on the whole run, as a monitoring plugin owes its scheduler (`check --timeout`):
// whatever the run waits for (a folder on a hung network file system, a file that blocks),
// the answer comes at the limit.
class TRunLimit {
 public:
  virtual ~TRunLimit() = default;
  // From now on: should the run not Stop within `ms`, `text` goes to standard output and the
  // process ends with `code`.
  virtual void Start(int64_t ms, std::string text, int code) = 0;
  // The run is over: true when in time, false when the limit came first (the process is then
  // ending with the limit's answer, and the run must write nothing more).
  virtual bool Stop() = 0;
};

// The real limit: a thread that waits for the limit and then writes with write(2) and ends
// the process with _exit, which no blocked call of the run can hold up.
class TThreadRunLimit final : public TRunLimit {
 public:
  TThreadRunLimit() = default;
  ~TThreadRunLimit() override;
  TThreadRunLimit(const TThreadRunLimit&) = delete;
  TThreadRunLimit& operator=(const TThreadRunLimit&) = delete;

  void Start(int64_t ms, std::string text, int code) override;
  bool Stop() override;

 private:
  void Wait(int64_t ms, int code);

  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  bool expired_ = false;
  std::string text_;
  std::thread thread_;
};

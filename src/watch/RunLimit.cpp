#include "watch/RunLimit.h"

#include <unistd.h>

#include <chrono>

TThreadRunLimit::~TThreadRunLimit() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void TThreadRunLimit::Start(int64_t ms, std::string text, int code) {
  if (thread_.joinable()) return;  // one limit per run
  text_ = std::move(text);
  thread_ = std::thread([this, ms, code] { Wait(ms, code); });
}

bool TThreadRunLimit::Stop() {
  const std::lock_guard lock(mutex_);
  if (!expired_) stop_ = true;
  stopped_.notify_all();
  return !expired_;
}

void TThreadRunLimit::Wait(int64_t ms, int code) {
  std::unique_lock lock(mutex_);
  if (stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; })) return;
  expired_ = true;  // from here on Stop answers false: the run writes nothing more
  std::string_view rest = text_;
  while (!rest.empty()) {
    const ssize_t written = write(STDOUT_FILENO, rest.data(), rest.size());
    if (written <= 0) break;
    rest.remove_prefix(static_cast<size_t>(written));
  }
  _exit(code);
}

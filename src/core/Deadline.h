#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// A call that may never return (a query left unanswered by a name server or by a network share
// whose server is gone) runs on a thread of its own, so that its caller can stop waiting at a
// deadline and go on. An abandoned call runs on until it returns by itself or the process
// ends; its result then reaches only a caller that joined it later (TCallsInFlight). So a call owns
// what it uses (it is taken by value) or uses only what outlives it: the machine's services, which
// their owner keeps while an abandoned call may still be inside them (KeepWhileAbandonedCallsRun).
// Its result comes back by value and never refers to the caller's stack.

// How many abandoned calls have not yet returned.
int AbandonedCallsRunning();

// Destroys `service`, unless an abandoned call may still be inside it: then it is let go of
// without being destroyed, and the process's end releases it (a late return must find the
// object, and the code it runs in, where they were).
template <typename TService>
void KeepWhileAbandonedCallsRun(std::unique_ptr<TService>& service) {
  if (AbandonedCallsRunning() > 0) {
    static_cast<void>(service.release());
  } else {
    service.reset();
  }
}

namespace deadline_detail {
// +1 when a call is abandoned, -1 when an abandoned call returns.
void CountAbandoned(int change);
// Runs `work` on a new detached thread; false when no thread could be started.
bool StartDetached(std::function<void()> work);
}  // namespace deadline_detail

// One call started now on a thread of its own, detached. Several can run at once and be
// collected against one deadline. Copies are handles of the same call: each may wait for it.
template <typename TResult>
class TDetachedCall {
 public:
  // Starts `call`. When no thread can be started, the call is not made and gives no result.
  explicit TDetachedCall(std::function<TResult()> call) : state_(std::make_shared<TState>()) {
    if (!deadline_detail::StartDetached(
            [state = state_, call = std::move(call)] { Run(*state, call); })) {
      state_->Done = true;
    }
  }

  // A call that has not returned by the time a handle lets go of it is abandoned.
  ~TDetachedCall() {
    if (!state_) return;
    const std::lock_guard<std::mutex> lock(state_->Mutex);
    if (state_->Done || state_->Abandoned) return;
    state_->Abandoned = true;
    deadline_detail::CountAbandoned(+1);
  }
  TDetachedCall(const TDetachedCall&) = default;
  TDetachedCall(TDetachedCall&&) noexcept = default;
  TDetachedCall& operator=(const TDetachedCall&) = delete;
  TDetachedCall& operator=(TDetachedCall&&) = delete;

  // The call's result when it returns by `deadline`, or has already returned; otherwise
  // nullopt. Returns as soon as the call does.
  std::optional<TResult> ResultBy(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state_->Mutex);
    state_->Returned.wait_until(lock, deadline, [this] { return state_->Done; });
    return state_->Result;
  }

  // Whether the call has not returned yet.
  bool Running() const {
    const std::lock_guard<std::mutex> lock(state_->Mutex);
    return !state_->Done;
  }

 private:
  // Shared by the handles and the thread: whichever lets go of it last frees it.
  struct TState {
    std::mutex Mutex;
    std::condition_variable Returned;
    std::optional<TResult> Result;
    bool Done = false;
    bool Abandoned = false;
  };

  static void Run(TState& state, const std::function<TResult()>& call) {
    TResult result = call();
    const std::lock_guard<std::mutex> lock(state.Mutex);
    state.Done = true;
    // A handle made later (TCallsInFlight) may still wait for a call that was abandoned.
    if (state.Abandoned) deadline_detail::CountAbandoned(-1);
    state.Result = std::move(result);
    state.Returned.notify_all();
  }

  std::shared_ptr<TState> state_;
};

// At most one call per key at any time. A call abandoned at its caller's deadline may run on (a
// share or a name server that never answers); asked for the same key again, the next caller
// gets that call back to wait for, instead of starting another beside it. So each report
// against a dead share costs no new thread while the first one is still out.
// `TEntry` is a handle of a call (TDetachedCall or a record holding one) with Running().
template <typename TEntry>
class TCallsInFlight {
 public:
  // The entry under `key` while its call still runs; otherwise `start()`'s, kept under `key`.
  TEntry Join(const std::string& key, const std::function<TEntry()>& start) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [](const auto& entry) { return !entry.second.Running(); });
    const auto found = entries_.find(key);
    if (found != entries_.end()) return found->second;
    return entries_.emplace(key, start()).first->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, TEntry> entries_;
};

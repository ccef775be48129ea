#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "Gate.h"

// A deadline that no wait in a test may run into: a wait that should end at once (its call has
// already returned) but lasts until its deadline then holds the test for hours, which
// ResultWithinSafetyLimit turns into a failed check.
inline constexpr std::chrono::hours kFarLimit{10};

// Runs `work` on a thread of its own and gives its result when it returns within `limit` (the
// safety limit, or a shorter one for a call that must return at once); nullopt otherwise, and
// `work` runs on, detached, until the process ends. So `work` owns what it uses (captured by
// value or shared). Independent of core/Deadline.h, which it checks.
template <typename TResult>
std::optional<TResult> ResultWithinSafetyLimit(
    std::function<TResult()> work,
    std::chrono::milliseconds limit = std::chrono::milliseconds(TGate::kSafetyLimit)) {
  auto promise = std::make_shared<std::promise<TResult>>();
  std::future<TResult> result = promise->get_future();
  std::thread([promise, work = std::move(work)] { promise->set_value(work()); }).detach();
  if (result.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return result.get();
}

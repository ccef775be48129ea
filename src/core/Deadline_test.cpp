#include "core/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Gate.h"

namespace {

using std::chrono::milliseconds;
using TClock = std::chrono::steady_clock;

// How much later than its limit a call may be given up on a busy machine.
constexpr milliseconds kSlack{3000};

// `call`'s result when it returns within `limit`; otherwise nullopt, and the call is abandoned.
template <typename TResult>
std::optional<TResult> CallWithin(milliseconds limit, std::function<TResult()> call) {
  TDetachedCall<TResult> detached(std::move(call));
  return detached.ResultBy(TClock::now() + limit);
}

TEST(CallWithin, ACallThatReturnsInTimeGivesItsResultAtOnce) {
  ASSERT_TRUE(WaitForAbandonedCalls());
  const auto start = TClock::now();
  EXPECT_EQ(CallWithin<std::string>(std::chrono::seconds(30), [] { return std::string("ok"); }),
            "ok");
  EXPECT_LT(TClock::now() - start, std::chrono::seconds(10));  // not the limit
  EXPECT_EQ(AbandonedCallsRunning(), 0);
}

TEST(CallWithin, ACallThatDoesNotReturnGivesNothingAtTheLimitAndRunsOnAbandoned) {
  ASSERT_TRUE(WaitForAbandonedCalls());
  TGate gate;
  const milliseconds limit(100);
  const auto start = TClock::now();
  // The late result owns memory: dropped, it must be freed (LeakSanitizer) and reach nobody.
  const std::optional<std::vector<std::string>> result =
      CallWithin<std::vector<std::string>>(limit, [&gate] {
        gate.Pass();
        return std::vector<std::string>(100, std::string(1000, 'x'));
      });
  const auto waited = TClock::now() - start;
  EXPECT_EQ(result, std::nullopt);
  EXPECT_GE(waited, limit);
  EXPECT_LT(waited, limit + kSlack);
  EXPECT_EQ(gate.Held(), 1);  // still inside
  EXPECT_EQ(AbandonedCallsRunning(), 1);

  gate.Open();
  EXPECT_TRUE(WaitForAbandonedCalls());  // it returned, and its result went nowhere
  EXPECT_EQ(gate.Held(), 0);
}

TEST(CallWithin, AnAbandonedCallLeavesTheNextCallAlone) {
  ASSERT_TRUE(WaitForAbandonedCalls());
  TGate gate;
  EXPECT_EQ(CallWithin<int>(milliseconds(50),
                            [&gate] {
                              gate.Pass();
                              return 1;
                            }),
            std::nullopt);
  EXPECT_EQ(CallWithin<int>(std::chrono::seconds(30), [] { return 2; }), 2);
  gate.Open();
  ASSERT_TRUE(WaitForAbandonedCalls());
}

TEST(DetachedCall, CallsStartedTogetherRunAtOnceAgainstOneDeadline) {
  ASSERT_TRUE(WaitForAbandonedCalls());
  // Each call returns true only once all of them have started; one after another, the first
  // would give up waiting for the others.
  constexpr int kCalls = 4;
  auto started = std::make_shared<std::atomic<int>>(0);
  const auto all_started = [started] {
    ++*started;
    const auto end = TClock::now() + std::chrono::seconds(5);
    while (*started < kCalls && TClock::now() < end) std::this_thread::sleep_for(milliseconds(1));
    return *started == kCalls;
  };
  std::vector<TDetachedCall<bool>> calls;
  for (int i = 0; i < kCalls; ++i) calls.emplace_back(all_started);
  const auto deadline = TClock::now() + std::chrono::seconds(30);
  for (TDetachedCall<bool>& call : calls) EXPECT_EQ(call.ResultBy(deadline), true);
  EXPECT_EQ(AbandonedCallsRunning(), 0);
}

TEST(KeepWhileAbandonedCallsRun, DestroysOnlyWhatNoAbandonedCallMayBeInside) {
  ASSERT_TRUE(WaitForAbandonedCalls());
  struct TService {
    explicit TService(int& destroyed) : Destroyed(destroyed) {}
    ~TService() { ++Destroyed; }
    int& Destroyed;
  };
  int destroyed = 0;
  auto quiet = std::make_unique<TService>(destroyed);
  KeepWhileAbandonedCallsRun(quiet);
  EXPECT_EQ(quiet, nullptr);
  EXPECT_EQ(destroyed, 1);

  destroyed = 0;
  TGate gate;
  auto busy = std::make_unique<TService>(destroyed);
  TService* const kept = busy.get();
  EXPECT_EQ(CallWithin<int>(milliseconds(50),
                            [&gate] {
                              gate.Pass();
                              return 0;
                            }),
            std::nullopt);
  KeepWhileAbandonedCallsRun(busy);
  EXPECT_EQ(busy, nullptr);
  EXPECT_EQ(destroyed, 0);  // let go of, not destroyed
  gate.Open();
  ASSERT_TRUE(WaitForAbandonedCalls());
  const std::unique_ptr<TService> reclaimed(kept);  // the process's end would release it
}

TEST(CallsInFlight, AKeyWhoseCallStillRunsIsJoinedNotStartedAgain) {
  ASSERT_TRUE(WaitForAbandonedCalls());
  TGate gate;
  TCallsInFlight<TDetachedCall<int>> in_flight;
  int started = 0;
  const auto held_call = [&gate, &started] {
    ++started;
    return TDetachedCall<int>([&gate] { return gate.Pass() ? 7 : -1; });
  };
  // Twenty callers in a row give up on a call that does not return: it is started once.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(in_flight.Join("share", held_call).ResultBy(TClock::now() + milliseconds(5)),
              std::nullopt);
  }
  EXPECT_EQ(started, 1);
  EXPECT_EQ(gate.Held(), 1);
  EXPECT_EQ(AbandonedCallsRunning(), 1);

  // Another key has a call of its own.
  EXPECT_EQ(in_flight
                .Join("other",
                      [&started] {
                        ++started;
                        return TDetachedCall<int>([] { return 3; });
                      })
                .ResultBy(TClock::now() + std::chrono::seconds(30)),
            3);
  EXPECT_EQ(started, 2);

  // The call that returns at last gives its result to the caller who joined it.
  TDetachedCall<int> joined = in_flight.Join("share", held_call);
  gate.Open();
  EXPECT_EQ(joined.ResultBy(TClock::now() + std::chrono::seconds(30)), 7);
  EXPECT_EQ(started, 2);
  ASSERT_TRUE(WaitForAbandonedCalls());

  // Once it has returned, the key's next caller starts a new call.
  EXPECT_EQ(in_flight.Join("share", held_call).ResultBy(TClock::now() + std::chrono::seconds(30)),
            7);
  EXPECT_EQ(started, 3);
}

}  // namespace

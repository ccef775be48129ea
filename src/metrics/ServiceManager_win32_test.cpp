#include <gtest/gtest.h>

#include "metrics/ServiceState.h"

namespace {

// The Service Control Manager answers for a service that it runs (Wine runs RpcSs from its
// start, as Windows does) and says that it knows no service of a made-up name.
TEST(ServiceManagerWin32, RunningAndMissingServices) {
  const std::unique_ptr<TServiceManager> manager = MakeServiceManager();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::vector<std::string> expected = {"running", "missing", "running"};
  EXPECT_EQ(manager->ServiceStates({"RpcSs", "VcNoSuchService", "rpcss"}, deadline), expected);
  // Past the deadline nothing is asked.
  EXPECT_EQ(manager->ServiceStates({"RpcSs"}, std::chrono::steady_clock::now()),
            std::vector<std::string>{"unknown"});
}

}  // namespace

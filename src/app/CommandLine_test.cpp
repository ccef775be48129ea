#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, OnlyRunAsTheFirstArgumentSelectsTheBatchRun) {
  struct Case {
    std::vector<std::string> arguments;
    bool batch;
  };
  const Case cases[] = {
      {{"run"}, true},       {{"Run"}, true},   {{"RUN"}, true},   {{"rUn", "extra"}, true},
      {{}, false},           {{"/run"}, false}, {{"-run"}, false}, {{"run1"}, false},
      {{"x", "run"}, false}, {{" run"}, false}, {{""}, false},     {{"r\xc3\xbcn"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    EXPECT_EQ(IsBatchRun(c.arguments), c.batch);
  }
}

}  // namespace

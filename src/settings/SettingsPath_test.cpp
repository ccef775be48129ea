#include "settings/SettingsPath.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsPath, CutsAtTheLastDotOfTheFileName) {
  struct Case {
    const char* program;
    const char* settings;
  };
  const Case cases[] = {
      {"C:\\Tools\\prog.exe", "C:\\Tools\\prog.ini"},
      {"C:\\my.tools\\prog", "C:\\my.tools\\prog.ini"},
      {"/opt/vc/vitalcaster", "/opt/vc/vitalcaster.ini"},
      {"/home/u/.local/bin/vitalcaster", "/home/u/.local/bin/vitalcaster.ini"},
      {"C:\\Tools\\prog.v2.exe", "C:\\Tools\\prog.v2.ini"},
      {"/opt/vc/prog.", "/opt/vc/prog.ini"},
      {"prog.exe", "prog.ini"},
      {"prog", "prog.ini"},
      {"C:/mixed.dir\\prog", "C:/mixed.dir\\prog.ini"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(SettingsPathFor(c.program), c.settings);
  }
}

}  // namespace

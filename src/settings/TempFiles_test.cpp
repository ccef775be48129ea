#include "settings/TempFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(TempFiles, NamesCarryTheProcessId) {
  EXPECT_EQ(TempFilePath("/etc/opt/prog.ini", 4242, 7), "/etc/opt/prog.ini.tmp4242-7");
  EXPECT_EQ(TempFileOwner("prog.ini", "prog.ini.tmp4242-7"), 4242u);
  EXPECT_EQ(TempFileOwner("prog.ini", "prog.ini.tmp2147483647-0"), 2147483647u);
}

// Only a name exactly of the form is a temporary file of that settings file: anything else
// beside it is somebody else's and stays.
TEST(TempFiles, EveryOtherNameHasNoOwner) {
  const char* const names[] = {
      "prog.ini",
      "prog.ini.tmp",
      "prog.ini.tmp42",
      "prog.ini.tmp42-",
      "prog.ini.tmp-1",
      "prog.ini.tmp42-1.bak",
      "prog.ini.tmp42-1-2",
      "prog.ini.tmp42x-1",
      "prog.ini.tmp+42-1",
      "prog.ini.tmp042-1",  // never written with a leading zero
      "prog.ini.tmp42-01",
      "prog.ini.tmp0-1",           // kill(0, ...) would reach the whole process group
      "prog.ini.tmp2147483648-1",  // a negative pid_t: a process group
      "prog.ini.tmp4294967296-1",  // beyond 32 bits
      "other.ini.tmp42-1",
      "xprog.ini.tmp42-1",
      "prog.ini.dpkg-old",
      "PROG.INI.tmp42-1",  // exact names only (on Linux, another file's)
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TempFileOwner("prog.ini", name).has_value());
  }
  EXPECT_FALSE(TempFileOwner("", ".tmp42-1").has_value());
}

}  // namespace

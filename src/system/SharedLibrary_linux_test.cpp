#include "system/SharedLibrary_linux.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using TStrlen = std::size_t (*)(const char*);

struct TLibc {
  TStrlen Strlen = nullptr;
  TStrlen Missing = nullptr;
};

TEST(SharedLibrary, BindsWhatTheLibraryHasAndNamesTheFirstItLacks) {
  TSharedLibrary library("libc.so.6");
  ASSERT_EQ(library.Error(), "");
  TStrlen strlen_function = nullptr;
  library.Bind("strlen", strlen_function);
  ASSERT_NE(strlen_function, nullptr);
  EXPECT_EQ(strlen_function("four"), 4U);
  EXPECT_EQ(library.Error(), "");

  TStrlen first = &std::char_traits<char>::length;
  TStrlen second = &std::char_traits<char>::length;
  library.Bind("vc_test_first_missing", first);
  library.Bind("vc_test_second_missing", second);
  library.Bind("strlen", strlen_function);  // a later good one keeps the error
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(strlen_function, nullptr);
  EXPECT_EQ(library.Error(), "libc.so.6 has no vc_test_first_missing");
}

TEST(SharedLibrary, LoadGivesTheFunctionsOrWhyNot) {
  const struct {
    const char* library;
    const char* missing;  // null: bind only what libc has
    bool loaded;
    const char* error_has;
  } cases[] = {
      {"libc.so.6", nullptr, true, ""},
      {"libc.so.6", "vc_test_missing", false, "libc.so.6 has no vc_test_missing"},
      {"libvc-test-absent.so.0", nullptr, false, "libvc-test-absent.so.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.library) + " " + (c.missing != nullptr ? c.missing : "-"));
    int binds = 0;
    const auto loaded =
        LoadSharedLibrary<TLibc>(c.library, [&](TSharedLibrary& library, TLibc& libc) {
          ++binds;
          library.Bind("strlen", libc.Strlen);
          if (c.missing != nullptr) library.Bind(c.missing, libc.Missing);
        });
    std::string error = "stale";
    const TLibc* libc = loaded.Get(error);
    EXPECT_EQ(libc != nullptr, c.loaded);
    EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
    EXPECT_EQ(error.empty(), c.loaded) << error;
    // A library that does not open is not bound at all.
    EXPECT_EQ(binds, std::string(c.library) == "libc.so.6" ? 1 : 0);
    if (libc != nullptr) {
      EXPECT_EQ(libc->Strlen("abc"), 3U);
    }
  }
}

}  // namespace

#include "core/FormatSettings_linux.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/FormatSettings.h"

namespace {

TEST(NumericLocale, NameIsTheFirstVariableSetAndNotEmptyAndOnlyCLocalesNeedNothingLoaded) {
  struct Case {
    const char* lc_all;
    const char* lc_numeric;
    const char* lang;
    std::string_view name;
    bool c_locale;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "C", true},
      {nullptr, nullptr, "C.UTF-8", "C.UTF-8", true},
      {nullptr, nullptr, "de_DE.UTF-8", "de_DE.UTF-8", false},
      {"", "", "de_DE.UTF-8", "de_DE.UTF-8", false},  // empty counts as unset
      {nullptr, "C.utf8", "de_DE.UTF-8", "C.utf8", true},
      {"", "de_DE.UTF-8", "C.UTF-8", "de_DE.UTF-8", false},
      {"POSIX", "de_DE.UTF-8", "de_DE.UTF-8", "POSIX", true},
      {"en_US", nullptr, "C", "en_US", false},
      {nullptr, nullptr, "Catalan", "Catalan", false},  // a name that only starts with C
      {nullptr, nullptr, "c", "c", false},              // letter case matters, as in glibc
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(NumericLocaleName(c.lc_all, c.lc_numeric, c.lang), c.name);
    EXPECT_EQ(IsCLocaleName(c.name), c.c_locale);
  }
}

// Sets an environment variable for one scope (unset when value is null) and restores it.
class TEnvironmentGuard {
 public:
  TEnvironmentGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~TEnvironmentGuard() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  TEnvironmentGuard(const TEnvironmentGuard&) = delete;
  TEnvironmentGuard& operator=(const TEnvironmentGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(NumericLocale, CUtf8GivesAPointWithoutLoadingTheLocale) {
  const TEnvironmentGuard lc_all("LC_ALL", nullptr);
  const TEnvironmentGuard lc_numeric("LC_NUMERIC", nullptr);
  const TEnvironmentGuard lang("LANG", "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(UserDecimalSeparator(), ".");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");  // still the built-in one
}

}  // namespace

#include "core/FormatSettings_linux.h"

#include <clocale>
#include <cstdlib>

#include "core/FormatSettings.h"

std::string_view NumericLocaleName(const char* lc_all, const char* lc_numeric, const char* lang) {
  for (const char* name : {lc_all, lc_numeric, lang}) {
    if (name != nullptr && name[0] != '\0') return name;
  }
  return "C";
}

bool IsCLocaleName(std::string_view name) {
  return name == "C" || name == "POSIX" || name.starts_with("C.");
}

std::string UserDecimalSeparator() {
  // The C locales need nothing loaded: loading one (C.UTF-8 comes from files) costs the locale
  // files, the alias table and the character set tables, for a "." known beforehand.
  if (IsCLocaleName(NumericLocaleName(std::getenv("LC_ALL"), std::getenv("LC_NUMERIC"),
                                      std::getenv("LANG")))) {
    return ".";
  }
  // Only the number format: the character set is loaded when text first needs it (CodePage),
  // and the other categories would only cost time and memory.
  std::setlocale(LC_NUMERIC, "");
  const std::lconv* conventions = std::localeconv();
  if (conventions == nullptr || conventions->decimal_point == nullptr ||
      conventions->decimal_point[0] == '\0') {
    return ".";
  }
  return conventions->decimal_point;
}

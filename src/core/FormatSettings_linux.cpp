#include <clocale>

#include "core/FormatSettings.h"

void LoadFormatSettings() {
  // Also selects the locale's character set, which the code page conversions rely on.
  std::setlocale(LC_ALL, "");
  const std::lconv* conventions = std::localeconv();
  if (conventions != nullptr && conventions->decimal_point != nullptr &&
      conventions->decimal_point[0] != '\0') {
    SetDecimalSeparator(conventions->decimal_point);
  }
}

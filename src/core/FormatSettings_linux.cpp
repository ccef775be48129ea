#include <clocale>

#include "core/FormatSettings.h"

void LoadFormatSettings() {
  // Only the two categories the program uses: the number format, and the character set that
  // the code page conversions rely on. The others would only cost start-up time and memory.
  std::setlocale(LC_NUMERIC, "");
  std::setlocale(LC_CTYPE, "");
  const std::lconv* conventions = std::localeconv();
  if (conventions != nullptr && conventions->decimal_point != nullptr &&
      conventions->decimal_point[0] != '\0') {
    SetDecimalSeparator(conventions->decimal_point);
  }
}

#include <clocale>

#include "core/FormatSettings.h"

void LoadFormatSettings() {
  // Only the number format: the character set is loaded when text first needs it (CodePage),
  // and the other categories would only cost start-up time and memory.
  std::setlocale(LC_NUMERIC, "");
  const std::lconv* conventions = std::localeconv();
  if (conventions != nullptr && conventions->decimal_point != nullptr &&
      conventions->decimal_point[0] != '\0') {
    SetDecimalSeparator(conventions->decimal_point);
  }
}

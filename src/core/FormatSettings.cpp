#include "core/FormatSettings.h"

#include <utility>

namespace {
std::string& Separator() {
  static std::string separator = UserDecimalSeparator();
  return separator;
}
}  // namespace

const std::string& DecimalSeparator() { return Separator(); }

void SetDecimalSeparator(std::string separator) { Separator() = std::move(separator); }

#pragma once

#include <string>

#include "core/FormatSettings.h"

// Sets the process-wide decimal separator for one test scope and restores the previous one,
// so a failing expectation cannot leave another test with a foreign separator.
class DecimalSeparatorGuard {
 public:
  explicit DecimalSeparatorGuard(const std::string& separator) : saved_(DecimalSeparator()) {
    SetDecimalSeparator(separator);
  }
  ~DecimalSeparatorGuard() { SetDecimalSeparator(saved_); }
  DecimalSeparatorGuard(const DecimalSeparatorGuard&) = delete;
  DecimalSeparatorGuard& operator=(const DecimalSeparatorGuard&) = delete;

 private:
  std::string saved_;
};

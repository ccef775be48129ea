#pragma once

#include <string>

// The process-wide number format: the decimal separator of the user's locale, read once at
// start-up. Numbers are formatted by the program's own code with it, never by a locale-aware
// printf, so nothing else in the process depends on the locale.

// The separator as UTF-8 text ("." until LoadFormatSettings or SetDecimalSeparator runs).
const std::string& DecimalSeparator();

void SetDecimalSeparator(std::string separator);

// Reads the separator from the user's locale (platform code). Keeps "." when the locale
// gives none.
void LoadFormatSettings();

#pragma once

#include <string>

// The process-wide number format: the decimal separator of the user's locale. Numbers are
// formatted by the program's own code with it, never by a locale-aware printf, so nothing else
// in the process depends on the locale.

// The separator as UTF-8 text: the user's locale's (UserDecimalSeparator), read when a number is
// first formatted, so a run that formats none reads no locale; or what SetDecimalSeparator set.
const std::string& DecimalSeparator();

void SetDecimalSeparator(std::string separator);

// The separator of the user's locale (platform code); "." when the locale gives none.
std::string UserDecimalSeparator();

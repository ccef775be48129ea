#pragma once

#include <string_view>

// The name of the locale that setlocale(LC_NUMERIC, "") loads, from the values of the
// environment variables LC_ALL, LC_NUMERIC and LANG (null when unset): the first that is set and
// not empty; "C" when none is.
std::string_view NumericLocaleName(const char* lc_all, const char* lc_numeric, const char* lang);

// True for the locales whose number format is the C locale's ("." and no grouping): C, POSIX
// and C with a character set (C.UTF-8, C.utf8).
bool IsCLocaleName(std::string_view name);

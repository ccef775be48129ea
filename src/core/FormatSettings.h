#pragma once

#include <string>

// The decimal separator of the user's locale (platform code); "." when the locale gives none.
// Numbers are formatted by the program's own code with it, never by a locale-aware printf, so
// nothing else in the process depends on the locale. The platform reads it once
// (TSystem::DecimalSeparator) and hands it as a value to what formats numbers.
std::string UserDecimalSeparator();

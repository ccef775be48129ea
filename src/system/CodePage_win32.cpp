#include <windows.h>

#include "system/CodePage.h"
#include "system/WideText.h"

// Both directions go through UTF-16, the only form the code page functions convert between.
// Characters the ANSI code page lacks get the system's best-fit or default character, which
// is what WideCharToMultiByte does without flags.

std::string AnsiToUtf8(std::string_view ansi) { return WideToUtf8(CodePageToWide(CP_ACP, ansi)); }

std::string Utf8ToAnsi(std::string_view utf8) { return WideToCodePage(CP_ACP, Utf8ToWide(utf8)); }

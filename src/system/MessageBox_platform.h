#pragma once

#include <string_view>

// The box the system offers when no handler is installed (Windows: MessageBoxW; Linux:
// "caption: text" on standard error).
void ShowPlatformMessageBox(std::string_view text, std::string_view caption);

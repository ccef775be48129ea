#pragma once

#include <string_view>

// A message box with one OK button and no owner window; returns when it is closed. UTF-8 texts.
// On Linux the window module installs a handler that shows a real dialog; without one the box
// is written to standard error.
void ShowMessageBox(std::string_view text, std::string_view caption);

using MessageBoxHandler = void (*)(std::string_view text, std::string_view caption);
void SetMessageBoxHandler(MessageBoxHandler handler);

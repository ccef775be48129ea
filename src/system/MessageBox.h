#pragma once

#include <string_view>

// A message box with one OK button and no owner window; returns when it is closed. UTF-8 texts.
// An installed handler takes every box on both platforms (the Linux window module installs one
// that shows a GTK dialog; tests install one that records the box). Without a handler: Windows
// shows MessageBoxW with MB_OK; Linux writes "caption: text" to standard error.
void ShowMessageBox(std::string_view text, std::string_view caption);

// Installs `handler` (nullptr restores the system's own box).
using MessageBoxHandler = void (*)(std::string_view text, std::string_view caption);
void SetMessageBoxHandler(MessageBoxHandler handler);

#include "system/MessageBox.h"

#include "system/MessageBox_platform.h"

namespace {
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler = nullptr;
  return handler;
}
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = handler; }

void ShowMessageBox(std::string_view text, std::string_view caption) {
  if (Handler() != nullptr) {
    Handler()(text, caption);
  } else {
    ShowPlatformMessageBox(text, caption);
  }
}

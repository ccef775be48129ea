#pragma once

#include <memory>
#include <string_view>

// A message box with one OK button and no owner window; returns when it is closed, and the
// settings window stays usable meanwhile. UTF-8 texts.
class TMessageBox {
 public:
  virtual ~TMessageBox() = default;
  virtual void Show(std::string_view text, std::string_view caption) = 0;
};

// The system's own box: Windows MessageBoxW with MB_OK; Linux, where boxes belong to the
// settings window's module, "caption: text" on standard error.
std::unique_ptr<TMessageBox> MakeMessageBox();

#include <windows.h>

#include "system/MessageBox.h"
#include "system/WideText.h"

namespace {

class TWin32MessageBox final : public TMessageBox {
 public:
  void Show(std::string_view text, std::string_view caption) override {
    // No owner window: the box is modal to nothing, so the settings window stays usable.
    MessageBoxW(nullptr, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), MB_OK);
  }
};

}  // namespace

std::unique_ptr<TMessageBox> MakeMessageBox() { return std::make_unique<TWin32MessageBox>(); }

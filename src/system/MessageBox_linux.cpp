#include <cstdio>
#include <string>

#include "system/MessageBox.h"

namespace {

class TStandardErrorBox final : public TMessageBox {
 public:
  void Show(std::string_view text, std::string_view caption) override {
    std::string line(caption);
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
};

}  // namespace

std::unique_ptr<TMessageBox> MakeMessageBox() { return std::make_unique<TStandardErrorBox>(); }

// Load, save, load again: the second document must equal the first, and saving it again must
// give the same bytes (the writer's form is a fixed point of the reader).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/IniFileEx.h"
#include "system/CodePage.h"

namespace {

// The machine's own services, as the program reads and writes its settings file.
const std::unique_ptr<TFileSystem> kFiles = MakeFileSystem();
const std::unique_ptr<TCodePage> kCodePage = MakeCodePage();

// The documents' structure as text: section names and values, unambiguously separated.
std::string Describe(const TIniFileEx& ini) {
  std::string out;
  for (int s = 0; s < ini.Count(); ++s) {
    const TIniSection* section = ini.GetSectionByIndex(s);
    out += "[" + std::to_string(section->Name.size()) + ":" + section->Name + "]";
    for (int v = 0; v < section->Count(); ++v) {
      const TIniValue* value = section->ValueByIndex(v);
      out += std::to_string(value->Name.size()) + ":" + value->Name + "=" +
             std::to_string(value->AsString().size()) + ":" + value->AsString() + ";";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  TIniFileEx first("", *kFiles, *kCodePage);
  first.LoadFromText(file);
  const std::string saved = first.SaveToText();
  TIniFileEx second("", *kFiles, *kCodePage);
  second.LoadFromText(saved);
  if (Describe(first) != Describe(second)) std::abort();
  if (second.SaveToText() != saved) std::abort();
  // The lookups must hold on whatever was read.
  if (first.Count() > 0 && first.GetSectionByName(first.GetSectionByIndex(0)->Name) == nullptr) {
    std::abort();
  }
  return 0;
}

#include "settings/IniFileEx.h"

#include "core/AsciiText.h"
#include "core/TextLength.h"
#include "settings/AtomicReplace.h"
#include "settings/CommaText.h"
#include "system/CodePage.h"

namespace {

constexpr std::string_view kDefaultSection = "__Default_Section__";

// The file's lines: Ctrl-Z (0x1A) ends the file; a line ends at LF or CR LF; a CR without LF
// is dropped and the line goes on; a last line without an end still counts unless the read
// failed, when it may be cut short.
std::vector<std::string> SplitLines(std::string_view text, bool complete) {
  const size_t end_of_file = text.find('\x1A');
  if (end_of_file != std::string_view::npos) text = text.substr(0, end_of_file);
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (complete && !line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool IsHeader(std::string_view line) {
  return line.size() >= 3 && line.front() == '[' && line.back() == ']';
}

// CR and LF would end the line inside a name or value: the rest would read back as lines of
// their own (a pasted "[Section]" takes every later key). Ctrl-Z would end the file there.
bool BreaksALine(std::string_view text) { return text.find_first_of("\r\n\x1A") != text.npos; }

bool AnyTextBreaksALine(const TIniFileEx& document) {
  for (int s = 0; s < document.Count(); ++s) {
    const TIniSection& section = *document.GetSectionByIndex(s);
    if (section.Count() > 0 && BreaksALine(section.Name)) return true;
    for (int v = 0; v < section.Count(); ++v) {
      const TIniValue& value = *section.ValueByIndex(v);
      if (BreaksALine(value.Name) || BreaksALine(value.AsString())) return true;
    }
  }
  return false;
}

}  // namespace

TIniFileEx::TIniFileEx(std::string_view file_name, TFileSystem& files, TCodePage& code_page)
    : files_(files), code_page_(code_page), file_name_(file_name) {
  Loaded = Load(file_name);
}

void TIniFileEx::Clear() {
  for (auto& section : sections_) section.reset();
  sections_.clear();
  sections_.shrink_to_fit();
}

bool TIniFileEx::Load(std::string_view file_name) {
  file_name_ = file_name;
  if (!files_.Exists(file_name_)) return false;
  std::string bytes;
  const TReadOutcome outcome = files_.ReadWholeFile(file_name_, bytes, kMaxIniFileBytes);
  if (outcome == TReadOutcome::Missing || outcome == TReadOutcome::Rejected ||
      outcome == TReadOutcome::TooLarge) {
    return false;
  }
  LoadFromText(bytes, outcome == TReadOutcome::Read);
  return outcome == TReadOutcome::Read;
}

void TIniFileEx::LoadFromText(std::string_view text, bool complete) {
  std::unique_ptr<TIniSection> current;
  const auto close_current = [&] {
    if (current && current->Count() > 0) sections_.push_back(std::move(current));
    current.reset();
  };
  for (const std::string& raw : SplitLines(code_page_.AnsiToUtf8(text), complete)) {
    const std::string_view line = Trim(raw);
    if (TextLength(line) < 2 || line.front() == '#') continue;
    if (IsHeader(line)) {
      close_current();
      current = std::make_unique<TIniSection>(Trim(line.substr(1, line.size() - 2)));
      continue;
    }
    if (!current) current = std::make_unique<TIniSection>(kDefaultSection);
    current->Add(std::make_unique<TIniValue>(line));
  }
  // After a read error the section being read is lost; those before it stay.
  if (complete) close_current();
}

std::string TIniFileEx::SaveToText() const {
  std::string text;
  for (const auto& section : sections_) {
    if (section->Count() == 0) continue;
    if (!text.empty()) text += "\r\n";
    // "[]" would read back as a value line and move this section's values into the one
    // before it; "[ ]" reads back as the same empty name.
    const std::string_view name = Trim(section->Name);
    text += name.empty() ? std::string("[ ]") : "[" + std::string(name) + "]";
    text += "\r\n";
    for (int i = 0; i < section->Count(); ++i) {
      text += section->ValueByIndex(i)->Text();
      text += "\r\n";
    }
  }
  return code_page_.Utf8ToAnsi(text);
}

bool TIniFileEx::Save(std::string_view file_name, bool fail_if_exists) {
  file_name_ = file_name;
  if (fail_if_exists && files_.Exists(file_name_)) return false;
  if (AnyTextBreaksALine(*this)) return false;
  // A file that Load would refuse would lose every setting at the next start.
  const std::string text = SaveToText();
  if (text.size() > kMaxIniFileBytes) return false;
  return ReplaceFileContents(files_, file_name_, text);
}

TIniSection& TIniFileEx::AddSection(std::unique_ptr<TIniSection> section) {
  sections_.push_back(std::move(section));
  return *sections_.back();
}

TIniSection* TIniFileEx::GetSectionByName(std::string_view section_name) const {
  for (const auto& section : sections_) {
    if (SameTextAscii(section->Name, section_name)) return section.get();
  }
  return nullptr;
}

std::unique_ptr<TIniSections> TIniFileEx::GetSectionsByName(std::string_view section_names) const {
  auto result = std::make_unique<TIniSections>();
  for (const std::string& item : SortedUniqueItems(SplitCommaText(section_names))) {
    for (const auto& section : sections_) {
      if (SameTextAscii(section->Name, item)) result->AddSection(*section);
    }
  }
  return result;
}

bool TIniFileEx::DeleteSectionsByName(std::string_view section_names) {
  const std::vector<std::string> items =
      SortedUniqueItems(SplitCommaText(UpperCaseAscii(section_names)));
  for (size_t i = sections_.size(); i-- > 0;) {
    const std::string name = UpperCaseAscii(sections_[i]->Name);
    for (const std::string& item : items) {
      if (SameTextAscii(name, item)) {
        sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  return true;
}

TIniSection* TIniFileEx::GetSectionByIndex(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return sections_[static_cast<size_t>(index)].get();
}

TIniValue& TIniFileEx::GetIniValue(std::string_view section_name, std::string_view value_name) {
  TIniSection* section = GetSectionByName(section_name);
  return section ? section->GetValue(value_name) : DummyValue;
}

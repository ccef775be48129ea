#include "core/AsciiText.h"
#include "settings/IniFileEx.h"

TIniSection::TIniSection(std::string_view name) : Name(name) {}

TIniSection::TIniSection(const TIniSection& section) { Assign(section); }

void TIniSection::Clear() {
  // Free first to last, as the values were added.
  for (auto& value : values_) value.reset();
  values_.clear();
  values_.shrink_to_fit();
}

TIniValue* TIniSection::ValueByIndex(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return values_[static_cast<size_t>(index)].get();
}

TIniValue& TIniSection::Add(std::unique_ptr<TIniValue> value) {
  values_.push_back(std::move(value));
  return *values_.back();
}

void TIniSection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  values_.erase(values_.begin() + index);
}

void TIniSection::Assign(const TIniSection& source) {
  Clear();
  for (const auto& value : source.values_) values_.push_back(std::make_unique<TIniValue>(*value));
}

TIniValue& TIniSection::GetValue(std::string_view name) {
  for (const auto& value : values_) {
    if (SameTextAscii(value->Name, name)) return *value;
  }
  return Add(std::make_unique<TIniValue>(UpperCaseAscii(name), std::string_view()));
}

void TIniSections::Clear() {
  for (auto& section : sections_) section.reset();
  sections_.clear();
  sections_.shrink_to_fit();
}

int TIniSections::AddSection(const TIniSection& section) {
  sections_.push_back(std::make_unique<TIniSection>(section));
  return 0;
}

TIniSection* TIniSections::GetSectionByIndex(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return sections_[static_cast<size_t>(index)].get();
}

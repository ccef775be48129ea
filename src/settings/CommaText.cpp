#include "settings/CommaText.h"

#include <algorithm>

#include "core/AsciiText.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

void SkipBlanks(std::string_view text, size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

// Reads a quoted item starting at the opening quote; an unclosed quote takes the rest.
std::string ReadQuoted(std::string_view text, size_t& at) {
  std::string item;
  ++at;
  while (at < text.size()) {
    if (text[at] != '"') {
      item += text[at++];
    } else if (at + 1 < text.size() && text[at + 1] == '"') {
      item += '"';
      at += 2;
    } else {
      ++at;
      break;
    }
  }
  return item;
}

std::string ReadPlain(std::string_view text, size_t& at) {
  const size_t first = at;
  while (at < text.size() && !IsBlank(text[at]) && text[at] != ',') ++at;
  return std::string(text.substr(first, at - first));
}

}  // namespace

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> items;
  size_t at = 0;
  SkipBlanks(text, at);
  while (at < text.size()) {
    items.push_back(text[at] == '"' ? ReadQuoted(text, at) : ReadPlain(text, at));
    SkipBlanks(text, at);
    if (at < text.size() && text[at] == ',') {
      if (at + 1 == text.size()) items.emplace_back();
      ++at;
      SkipBlanks(text, at);
    }
  }
  return items;
}

std::vector<std::string> SortedUniqueItems(std::vector<std::string> items) {
  const auto less = [](const std::string& a, const std::string& b) {
    return UpperCaseAscii(a) < UpperCaseAscii(b);
  };
  std::stable_sort(items.begin(), items.end(), less);
  const auto same = [](const std::string& a, const std::string& b) { return SameTextAscii(a, b); };
  items.erase(std::unique(items.begin(), items.end(), same), items.end());
  return items;
}

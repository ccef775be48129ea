#include "watch/HtmlWriter.h"

#include <algorithm>

#include "watch/SafeText.h"

namespace {

constexpr size_t kBufferBytes = 1 << 16;

// Printable ASCII that HtmlText leaves as it is: most of a page's text (numbers, times, names).
bool IsPlain(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '\\' && c != '&' && c != '<' && c != '>' &&
           c != '"' && c != '\'';
  });
}

}  // namespace

THtmlWriter& THtmlWriter::Text(std::string_view text) {
  if (IsPlain(text)) {
    Append(text);
  } else {
    Append(HtmlText(text));
  }
  return *this;
}

THtmlWriter& THtmlWriter::Markup(TMarkup markup) {
  Append(markup.Text());
  return *this;
}

void THtmlWriter::Flush() {
  if (!buffer_.empty()) out_.Write(buffer_);
  buffer_.clear();
}

void THtmlWriter::Append(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() >= kBufferBytes) Flush();
}

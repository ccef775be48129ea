#include "watch/HtmlWriter.h"

#include "watch/SafeText.h"

namespace {

constexpr size_t kBufferBytes = 1 << 16;

}  // namespace

THtmlWriter& THtmlWriter::Text(std::string_view text) {
  AppendHtmlText(buffer_, text);
  if (buffer_.size() >= kBufferBytes) Flush();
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

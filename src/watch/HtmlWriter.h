#pragma once

#include <string>
#include <string_view>

#include "watch/OutputFile.h"

// Markup the program wrote itself: only a string known when the program is compiled converts
// to it, so text read at run time can never be written as markup by mistake.
class TMarkup {
 public:
  // Implicit, so that Markup("<td>") reads as it writes.
  // cppcheck-suppress noExplicitConstructor
  consteval TMarkup(const char* markup) : text_(markup) {}  // NOLINT(google-explicit-constructor)
  std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
};

// Writes an HTML page piece by piece to a TTextOut. Text() escapes whatever it is given
// (HtmlText: & < > " ' and every character that acts on the reader); markup is written only
// through Markup(), by name, and only the program's own (TMarkup).
class THtmlWriter {
 public:
  explicit THtmlWriter(TTextOut& out) : out_(out) {}
  ~THtmlWriter() { Flush(); }
  THtmlWriter(const THtmlWriter&) = delete;
  THtmlWriter& operator=(const THtmlWriter&) = delete;

  THtmlWriter& Text(std::string_view text);
  THtmlWriter& Markup(TMarkup markup);
  void Flush();

 private:
  void Append(std::string_view text);

  TTextOut& out_;
  std::string buffer_;
};

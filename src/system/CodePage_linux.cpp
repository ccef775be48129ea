#include "system/CodePage_linux.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace {

bool PassesUnchanged(const char* codeset) {
  return codeset == nullptr || codeset[0] == '\0' || std::strcmp(codeset, "UTF-8") == 0 ||
         std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0;
}

class TIconv {
 public:
  TIconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~TIconv() {
    if (Valid()) iconv_close(handle_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `text`; a sequence iconv rejects becomes `replacement`, one byte skipped.
  std::string Convert(std::string_view text, std::string_view replacement) {
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char buffer[1024];
    while (in_left > 0) {
      char* next = buffer;
      size_t out_left = sizeof buffer;
      const size_t done = iconv(handle_, &in, &in_left, &next, &out_left);
      out.append(buffer, static_cast<size_t>(next - buffer));
      if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL (a truncated sequence at the end): replace one byte and go on.
      out.append(replacement);
      ++in;
      --in_left;
    }
    char* next = buffer;
    size_t out_left = sizeof buffer;
    iconv(handle_, nullptr, nullptr, &next, &out_left);
    out.append(buffer, static_cast<size_t>(next - buffer));
    return out;
  }

 private:
  iconv_t handle_;
};

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string ConvertFromCodeset(std::string_view text, const char* codeset) {
  if (PassesUnchanged(codeset)) return std::string(text);
  TIconv converter("UTF-8", codeset);
  if (!converter.Valid()) return std::string(text);
  return converter.Convert(text, "\xEF\xBF\xBD");
}

std::string ConvertToCodeset(std::string_view utf8, const char* codeset) {
  if (PassesUnchanged(codeset)) return std::string(utf8);
  const std::string target = std::string(codeset) + "//TRANSLIT";
  TIconv converter(target.c_str(), "UTF-8");
  if (!converter.Valid()) return std::string(utf8);
  return converter.Convert(utf8, "?");
}

const char* TLocaleCodePage::Codeset() {
  if (!codeset_) {
    std::setlocale(LC_CTYPE, "");
    codeset_ = nl_langinfo(CODESET);
  }
  return codeset_->c_str();
}

std::string TLocaleCodePage::AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  return ConvertFromCodeset(ansi, Codeset());
}

std::string TLocaleCodePage::Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return ConvertToCodeset(utf8, Codeset());
}

std::unique_ptr<TCodePage> MakeCodePage() { return std::make_unique<TLocaleCodePage>(); }

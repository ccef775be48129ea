#pragma once

#include <memory>
#include <string>
#include <string_view>

// Conversions between UTF-8 (text in memory) and the system's 8-bit code page (the settings
// file, the datagram, the computer name). Windows: the ANSI code page (CP_ACP). Linux: the
// locale's character set; bytes pass unchanged when that is UTF-8 or ASCII.
class TCodePage {
 public:
  virtual ~TCodePage() = default;
  virtual std::string AnsiToUtf8(std::string_view ansi) = 0;
  virtual std::string Utf8ToAnsi(std::string_view utf8) = 0;
};

// The system's code page, made once by the platform.
std::unique_ptr<TCodePage> MakeCodePage();

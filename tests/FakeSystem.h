#pragma once

#include <string>
#include <vector>

#include "core/DateTime.h"
#include "system/CodePage.h"
#include "system/MessageBox.h"
#include "system/System.h"

// The small services with fixed answers; records what the program writes and waits for.
class TFakeSystem final : public TSystem {
 public:
  std::string Module = "C:\\Tools\\prog.exe";  // so the settings file is C:\Tools\prog.ini
  std::string Name = "PC01";
  TClockReading Clock{{2026, 12, 14, 8, 28, 46, 123}, 3600};
  std::chrono::milliseconds Startup{0};  // what SinceStartup answers
  std::chrono::milliseconds Moved{0};    // how far SteadyNow runs ahead of the steady clock
  std::string Separator = ".";           // what DecimalSeparator answers
  std::vector<std::string> Lines;
  // "clock", "name", "separator", "sleep MS", "line TEXT", when set
  std::vector<std::string>* Events = nullptr;

  std::string ModulePath() override { return Module; }
  std::string ComputerName() override {
    Note("name");
    return Name;
  }
  TClockReading ReadLocalClock() override {
    Note("clock");
    return Clock;
  }
  // The same instant as Clock, in UTC.
  TClockReading ReadUtcClock() override {
    Note("clock");
    return {MillisecondsToDateTime(DateTimeToMilliseconds(Clock.LocalTime) -
                                   Clock.UtcOffsetSeconds * 1000),
            0};
  }
  void WriteLine(std::string_view utf8_line) override {
    Lines.emplace_back(utf8_line);
    Note("line " + std::string(utf8_line));
  }
  std::chrono::steady_clock::time_point SteadyNow() override {
    return std::chrono::steady_clock::now() + Moved;
  }
  std::chrono::milliseconds SinceStartup() override { return Startup; }
  const std::string& DecimalSeparator() override {
    Note("separator");
    return Separator;
  }
  void Sleep(std::chrono::milliseconds duration) override {
    Note("sleep " + std::to_string(duration.count()));
  }

 private:
  void Note(const std::string& event) {
    if (Events != nullptr) Events->push_back(event);
  }
};

// Records every box as "caption|text".
class TFakeMessageBox final : public TMessageBox {
 public:
  std::vector<std::string> Boxes;
  void Show(std::string_view text, std::string_view caption) override {
    Boxes.push_back(std::string(caption) + "|" + std::string(text));
  }
};

// Bytes pass unchanged, as in a UTF-8 or C locale; with Latin1 set, the 8-bit code page is
// ISO 8859-1, so a test sees where text is converted ("?" for a character it lacks).
class TFakeCodePage final : public TCodePage {
 public:
  bool Latin1 = false;

  std::string AnsiToUtf8(std::string_view ansi) override {
    if (!Latin1) return std::string(ansi);
    std::string utf8;
    for (const char c : ansi) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        utf8 += c;
      } else {
        utf8 += static_cast<char>(0xC0 | byte >> 6);
        utf8 += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    return utf8;
  }

  std::string Utf8ToAnsi(std::string_view utf8) override {
    if (!Latin1) return std::string(utf8);
    std::string ansi;
    for (size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if (byte < 0x80) {
        ansi += utf8[i];
      } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
        ansi += static_cast<char>((byte & 0x03) << 6 | (utf8[++i] & 0x3F));
      } else if (byte >= 0xC0) {
        ansi += '?';  // a character beyond U+00FF; its continuation bytes are skipped
      }
    }
    return ansi;
  }
};

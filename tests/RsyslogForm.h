#pragma once

#include <string>
#include <string_view>

// `line` as rsyslog files it (libfastjson's layout): a space after "{", ":" and ",", and
// before "}", outside strings; "/" escaped inside them.
inline std::string RsyslogForm(std::string_view line) {
  std::string out;
  bool in_string = false;
  bool escaped = false;
  for (const char c : line) {
    if (in_string) {
      in_string = escaped || c != '"';
      out += c == '/' && !escaped ? "\\/" : std::string(1, c);
      escaped = !escaped && c == '\\';
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c == '{' || c == ':' || c == ',') {
      out.append(1, c).append(" ");
    } else if (c == '}') {
      out += " }";
    } else {
      out += c;
    }
  }
  return out;
}

#pragma once

#include <string>
#include <string_view>

// Everything a sender wrote (a host name, an alert text, a file name the receiver made from
// them) is outside input: UDP syslog carries no authentication. This is the one place that
// turns such text into text for each sink. Each function keeps distinct inputs distinct (the
// escapes are themselves escaped), so two hosts never show as one.

// Valid UTF-8 in which nothing acts on a terminal or a reader: a backslash as "\\", each byte
// that is not part of valid UTF-8 as "\xff", each C0 control and DEL as "\x1b", each C1 control
// (U+0080..U+009F), line and paragraph separator (U+2028, U+2029) and bidirectional embedding,
// override or isolate (U+202A..U+202E, U+2066..U+2069) as "\u202e". ASCII characters listed in
// `also` are written as "\xHH" too.
std::string VisibleText(std::string_view text, std::string_view also = {});
void AppendVisibleText(std::string& out, std::string_view text, std::string_view also = {});

// For a terminal (status, error lines): VisibleText.
std::string TerminalText(std::string_view text);

// For a monitoring plugin's output (Nagios plugin guidelines): one line that never holds "|"
// (it starts the performance data), "=" or "'" (their syntax), nor a line break.
std::string PluginText(std::string_view text);

// A Prometheus label value, escaped for the text exposition format (\\, \" and \n): the
// VisibleText of `text`, so that host names differing only in invalid bytes stay two labels.
std::string LabelValue(std::string_view text);
// The LabelValue of `text` without a copy where it is `text` itself (nearly every host and
// service name); else it is put in `escaped`, and the view is of that.
std::string_view LabelText(std::string_view text, std::string& escaped);

// For HTML content and attribute values: the VisibleText of `text` with & < > " ' escaped.
std::string HtmlText(std::string_view text);
void AppendHtmlText(std::string& out, std::string_view text);

// The number of characters (UTF-8 code points) of valid UTF-8 `text`: its width in a column.
size_t CharacterCount(std::string_view text);

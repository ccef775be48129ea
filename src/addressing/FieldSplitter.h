#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Cuts `source` into fields at every occurrence of `delimiter` and returns them in order.
//  keep_empty:        empty fields are included.
//  upper_case_fields: each field is upper-cased (ASCII a-z only) before it is added.
//  handle_quotes:     quoting mode: every field is trimmed, a field that starts with '"' runs to
//                     the '"' directly followed by the delimiter (\" escapes a quotation mark),
//                     and name="value" fields lose the quotation marks around their value.
//                     Plain mode trims only the last field.
// An empty delimiter never matches: the whole text is one (last) field.
std::vector<std::string> SplitString(std::string_view source, std::string_view delimiter,
                                     bool keep_empty, bool upper_case_fields, bool handle_quotes);

// The field without one pair of enclosing quotation marks, trimmed.
std::string StripQuotes(std::string_view field);

// For a `rest` that begins with '"': the position of the delimiter that directly follows the
// quoted field's closing quotation mark; nullopt when the field is never closed.
std::optional<size_t> FindClosingQuote(std::string_view rest, std::string_view delimiter);

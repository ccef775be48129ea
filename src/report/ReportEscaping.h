#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts the report takes from outside the agent's own forms (a watched service's name) are
// escaped for where they go, then bounded.

// An RFC 5424 PARAM-VALUE's inside (section 6.3.3): '"', '\' and ']' each get a '\' before.
std::string SdParamEscaped(std::string_view text);

// A JSON string's inside (RFC 8259 section 7): '"' and '\' get a '\' before, control
// characters become \u00XX. Other bytes pass unchanged.
std::string JsonEscaped(std::string_view text);

// `escaped` (the output of either function above) when it has at most `limit` octets;
// otherwise its beginning, cut before the escape or UTF-8 character that would pass
// `limit - 1` octets, and "~" after it.
std::string ShortenedEscaped(std::string_view escaped, size_t limit);

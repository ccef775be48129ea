#include "addressing/FieldSplitter.h"

#include "core/AsciiText.h"

namespace {

constexpr char kQuote = '"';
constexpr char kBackslash = '\\';

// Deletes every backslash that directly precedes a quotation mark; a run of backslashes before
// one goes as a whole, the same as deleting the first escape's backslash until none is left.
std::string RemoveEscapes(std::string_view field) {
  std::string result;
  result.reserve(field.size());
  for (char c : field) {
    if (c == kQuote) {
      while (!result.empty() && result.back() == kBackslash) result.pop_back();
    }
    result.push_back(c);
  }
  return result;
}

std::optional<size_t> FindDelimiter(std::string_view rest, std::string_view delimiter) {
  if (delimiter.empty()) return std::nullopt;
  const size_t at = rest.find(delimiter);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

class TFieldList {
 public:
  TFieldList(bool keep_empty, bool upper_case) : keep_empty_(keep_empty), upper_(upper_case) {}

  void Add(std::string field) {
    if (field.empty() && !keep_empty_) return;
    fields_.push_back(upper_ ? UpperCaseAscii(field) : std::move(field));
  }
  std::vector<std::string> Take() { return std::move(fields_); }

 private:
  bool keep_empty_;
  bool upper_;
  std::vector<std::string> fields_;
};

void SplitPlain(std::string_view rest, std::string_view delimiter, TFieldList& fields) {
  while (const std::optional<size_t> at = FindDelimiter(rest, delimiter)) {
    fields.Add(std::string(rest.substr(0, *at)));
    rest.remove_prefix(*at + delimiter.size());
  }
  fields.Add(std::string(Trim(rest)));
}

void SplitQuoted(std::string_view rest, std::string_view delimiter, TFieldList& fields) {
  for (;;) {
    const bool quoted = !rest.empty() && rest.front() == kQuote;
    const std::optional<size_t> at =
        quoted ? FindClosingQuote(rest, delimiter) : FindDelimiter(rest, delimiter);
    if (!at) {
      const std::string last = StripQuotes(Trim(rest));
      fields.Add(quoted ? RemoveEscapes(last) : last);
      return;
    }
    const std::string field = StripQuotes(rest.substr(0, *at));
    fields.Add(quoted ? RemoveEscapes(field) : field);
    rest.remove_prefix(*at + delimiter.size());
  }
}

// name=value entries keep their name as it stands and lose the quotation marks and blanks
// around their value; entries without a name (no '=', or '=' first) stay as they are.
void TidyNameValuePairs(std::vector<std::string>& fields) {
  for (std::string& field : fields) {
    const size_t equals = field.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    // StripQuotes returns its own copy, so the view of `field` is done with before the replace.
    field.replace(equals + 1, std::string::npos,
                  StripQuotes(std::string_view(field).substr(equals + 1)));
  }
}

}  // namespace

std::string StripQuotes(std::string_view field) {
  if (field.size() >= 2 && field.front() == kQuote && field.back() == kQuote) {
    field = field.substr(1, field.size() - 2);
  }
  return std::string(Trim(field));
}

std::optional<size_t> FindClosingQuote(std::string_view rest, std::string_view delimiter) {
  if (delimiter.empty()) return std::nullopt;
  size_t i = 1;
  while (i + 1 < rest.size()) {
    if (rest[i] == kBackslash && rest[i + 1] == kQuote) {
      i += 2;  // an escaped quotation mark never closes the field
    } else if (rest[i] == kQuote && rest.substr(i + 1).starts_with(delimiter)) {
      return i + 1;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

std::vector<std::string> SplitString(std::string_view source, std::string_view delimiter,
                                     bool keep_empty, bool upper_case_fields, bool handle_quotes) {
  TFieldList fields(keep_empty, upper_case_fields);
  if (!handle_quotes) {
    SplitPlain(source, delimiter, fields);
    return fields.Take();
  }
  SplitQuoted(source, delimiter, fields);
  std::vector<std::string> result = fields.Take();
  TidyNameValuePairs(result);
  return result;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "settings/FileSystem.h"

class TCodePage;

// The largest file that Load reads. Anything larger, like anything that is no regular file (a
// FIFO, a device, a folder), is no INI file of ours and loads as nothing.
inline constexpr size_t kMaxIniFileBytes = 1 << 20;

// An INI file in memory, in the program's own dialect: sections and values stay in file order,
// names may repeat and every repetition survives a load and a save, lookups ignore the case of
// ASCII letters and take the first match, and looking up a missing value creates it. Comments,
// blank lines and sections without values do not survive a load. Text is UTF-8 in memory and
// the system's 8-bit code page in the file.

// One name/value pair. The value is stored as text; the typed accessors convert from and to it.
class TIniValue {
 public:
  TIniValue(std::string_view name, std::string_view value);
  TIniValue(std::string_view name, const char* value);  // a text, never the Boolean overload
  TIniValue(std::string_view name, int32_t value);      // decimal digits
  // General form, 15 digits, `decimal_separator` for the point.
  TIniValue(std::string_view name, double value, std::string_view decimal_separator);
  TIniValue(std::string_view name, const TDateTime& value);  // "yyyymmddhhnnsszzz"
  TIniValue(std::string_view name, bool value);              // "1" or "0"
  // One line: the text before the first "=", trimmed, and the text after it, trimmed. A line
  // without "=" is all name (untrimmed) with an empty value.
  explicit TIniValue(std::string_view line);
  TIniValue(const TIniValue&) = default;
  TIniValue& operator=(const TIniValue&) = default;

  std::string Name;

  std::string Text() const;  // Name + "=" + value

  const std::string& AsString() const { return StringValue; }
  void SetAsString(std::string_view value) { StringValue = value; }
  // The value as integer text (leading spaces, sign, decimal or $/0x hexadecimal); 0 when none.
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value);
  // The value read with `decimal_separator` (the user's locale's) for the point; 0 when it is no
  // number.
  double AsFloat(std::string_view decimal_separator) const;
  void SetAsFloat(double value, std::string_view decimal_separator);
  // 17 characters: that local date and time, or nothing when its fields form no valid date
  // and time. Any other length: `now`, the caller's reading of the local clock.
  std::optional<TDateTime> AsDate(const TDateTime& now) const;
  void SetAsDate(const TDateTime& value);
  // True for "1" and for "TRUE" in any ASCII letter case; false for everything else.
  bool AsBoolean() const;
  void SetAsBoolean(bool value);

 private:
  std::string StringValue;
};

// One section: an ordered list of the values it owns.
class TIniSection {
 public:
  explicit TIniSection(std::string_view name);
  // A section holding copies of `section`'s values; its name is empty, not copied.
  explicit TIniSection(const TIniSection& section);
  TIniSection& operator=(const TIniSection&) = delete;
  virtual ~TIniSection() = default;

  std::string Name;

  int Count() const { return static_cast<int>(values_.size()); }
  virtual void Clear();
  // The value at `index`, or null out of range. The section keeps ownership.
  TIniValue* ValueByIndex(int index) const;
  TIniValue& Add(std::unique_ptr<TIniValue> value);
  void Delete(int index);  // frees the value; out of range does nothing
  // Clear, then copies of `source`'s values in order; Name stays. Assigning a section to
  // itself therefore empties it.
  void Assign(const TIniSection& source);
  // The first value whose name matches `name` (ASCII case ignored). When none matches, a new
  // empty value named in upper case is appended and returned: a read can change the section.
  TIniValue& GetValue(std::string_view name);

 private:
  std::vector<std::unique_ptr<TIniValue>> values_;
};

// An ordered list of section copies that it owns: the result of a lookup by several names.
class TIniSections {
 public:
  TIniSections() = default;
  TIniSections(const TIniSections&) = delete;
  TIniSections& operator=(const TIniSections&) = delete;
  virtual ~TIniSections() = default;

  int Count() const { return static_cast<int>(sections_.size()); }
  virtual void Clear();
  int AddSection(const TIniSection& section);  // appends a copy (empty name); 0
  TIniSection* GetSectionByIndex(int index) const;

 private:
  std::vector<std::unique_ptr<TIniSection>> sections_;
};

// The document: the sections of one INI file in file order. The name, "Ex" included, is the one
// the settings code has always used for it; it says no more than "the INI file".
class TIniFileEx {
 public:
  // Loads `file_name` from `files`, whose bytes are text in `code_page`; a missing or unreadable
  // file gives an empty (or partial) document with Loaded false. Never fails. Both services
  // must outlive the document.
  TIniFileEx(std::string_view file_name, TFileSystem& files, TCodePage& code_page);
  TIniFileEx(const TIniFileEx&) = delete;
  TIniFileEx& operator=(const TIniFileEx&) = delete;
  virtual ~TIniFileEx() = default;

  bool Loaded = false;  // whether the constructor's load succeeded

  const std::string& FileName() const { return file_name_; }
  int Count() const { return static_cast<int>(sections_.size()); }
  virtual void Clear();

  // Appends the file's sections to the document. False when the file is missing, cannot be
  // opened, is no regular file of at most kMaxIniFileBytes, or fails while read; the sections
  // completed before a read error stay.
  bool Load(std::string_view file_name);
  // Writes the document, replacing the file only when every byte reached the disk. False when
  // `fail_if_exists` and anything exists at the path, when a section name, value name or value
  // holds CR, LF or Ctrl-Z (which would change the document read back), when the file would be
  // longer than kMaxIniFileBytes (Load would refuse it), or on any error; the old file is then
  // unchanged.
  bool Save(std::string_view file_name, bool fail_if_exists);
  // The document as file bytes, as Save writes them (CR LF lines, the system's code page).
  std::string SaveToText() const;
  // Appends the sections of `text` (file bytes); `complete` false drops the unfinished end
  // as a read error does.
  void LoadFromText(std::string_view text, bool complete = true);

  TIniSection& AddSection(std::unique_ptr<TIniSection> section);
  // The first section whose name matches (ASCII case ignored), or null; never creates one.
  TIniSection* GetSectionByName(std::string_view section_name) const;
  // Copies of the sections matching each item of the comma text `section_names`, grouped by
  // item in sorted order, document order within an item. Owned by the caller.
  std::unique_ptr<TIniSections> GetSectionsByName(std::string_view section_names) const;
  // Removes and frees every section that matches an item of `section_names`; always true.
  bool DeleteSectionsByName(std::string_view section_names);
  TIniSection* GetSectionByIndex(int index) const;
  // GetValue(value_name) of the first section named `section_name`, or a placeholder value
  // named "Dummy" that no Save writes when there is no such section.
  TIniValue& GetIniValue(std::string_view section_name, std::string_view value_name);

 private:
  TFileSystem& files_;
  TCodePage& code_page_;
  std::string file_name_;
  TIniValue DummyValue{"Dummy", std::string_view()};
  std::vector<std::unique_ptr<TIniSection>> sections_;
};

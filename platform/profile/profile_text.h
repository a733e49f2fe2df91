// The text of a profile (ini) file as lines, with lookups and edits by the platform's
// rules. Pure: no file access here (profile_file.h reads and replaces files).
//
// A line is a section header ("[name]"), an entry ("key=value") inside a section, or any
// other line (comments starting with ";", blank lines, lines without "=", entries before
// the first section), which is kept and otherwise ignored. Names are compared without
// regard to case (Latin and the Cyrillic letters of code page 1251); blanks and tabs around
// names and values do not count. When a section or a key appears twice, the first one
// counts. Lines keep their bytes and their own line ends (CR LF or LF); lines this code
// writes end in CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::profile {

// True when the two names are equal without regard to case.
bool same_name(std::string_view a, std::string_view b);

class ProfileText {
 public:
  explicit ProfileText(std::string_view bytes);

  // The value of a key (trimmed), or nothing when the section or the key is missing.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Section names, each followed by a zero, in file order, each name once.
  std::string section_names() const;
  // Key names of a section, each followed by a zero; empty when the section is missing.
  std::string key_names(std::string_view section) const;

  // Edits; each returns true when the text changed.
  bool set(std::string_view section, std::string_view key, std::string_view value);
  bool erase_key(std::string_view section, std::string_view key);
  bool erase_section(std::string_view section);

  std::string bytes() const;

 private:
  enum class Kind { Section, Entry, Other };
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", or "" for a last line without one
    Kind kind = Kind::Other;
    std::string name;  // section name or key, trimmed
  };

  static Line parse_line(std::string text, std::string end);
  // Index of the first header of the section, or npos.
  size_t find_section(std::string_view section) const;
  // One past the last line of the section that starts at header.
  size_t section_end(size_t header) const;
  size_t find_key(size_t header, std::string_view key) const;
  void insert(size_t at, std::string text);

  std::vector<Line> lines_;
};

}  // namespace platform::profile

// Profile text: parsing, lookups and edits (see profile_text.h).
#include "profile/profile_text.h"

#include <unordered_set>

namespace platform::profile {
namespace {

constexpr size_t npos = std::string::npos;
constexpr const char* kCrLf = "\r\n";

// Only spaces and tabs count as blanks; any other byte, such as a CR that is not directly before
// an LF, stays part of a name or value.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Upper case of a byte in code page 1251: Latin a-z, Cyrillic а-я and ё.
unsigned char fold(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  // Bytes 0xE0 to 0xFF move down by 0x20 to 0xC0 to 0xDF. The two ranges are the same letters, so
  // 0xE0 folds to 0xC0.
  if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);
  if (c == 0xB8) return 0xA8;
  return c;
}

// A fully folded copy, used as a set key so that names differing only in case are listed once.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Folding is byte for byte, so the sizes must match first. "Mail" and "MAIL" are equal, but "Mail
// " and "Mail" are not, which is why callers trim before they compare.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The kind comes from the trimmed body. "[ General ] x" is the section "General", and anything
// after ']' is ignored. "[abc" without ']' stays Other, and so does "=v" with an empty key. An
// entry before the first header still gets Entry, but lookups only scan after a header, so it is
// never found.
ProfileText::Line ProfileText::parse_line(std::string text, std::string end) {
  Line line;
  std::string_view body = trim(text);
  if (!body.empty() && body.front() == '[') {
    size_t close = body.find(']');
    if (close != npos) {
      line.kind = Kind::Section;
      line.name = std::string(trim(body.substr(1, close - 1)));
    }
  } else if (!body.empty() && body.front() != ';') {
    size_t eq = body.find('=');
    if (eq != npos) {
      std::string_view key = trim(body.substr(0, eq));
      if (!key.empty()) {
        line.kind = Kind::Entry;
        line.name = std::string(key);
      }
    }
  }
  // The text is kept untouched, so bytes() writes unedited lines back exactly as read.
  line.text = std::move(text);
  line.end = std::move(end);
  return line;
}

// The bytes are split at each LF, and a CR directly before the LF goes into the line end. "a\r\nb"
// becomes "a" with CR LF and "b" with no end. A final LF adds no empty line, because the loop
// stops when start reaches the size. Empty input gives no lines.
ProfileText::ProfileText(std::string_view bytes) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    size_t stop = lf == npos ? bytes.size() : lf;
    size_t text_end = stop;
    std::string end;
    if (lf != npos) {
      end = "\n";
      // On an empty line text_end equals start, so the check never reads the previous line's
      // bytes.
      if (text_end > start && bytes[text_end - 1] == '\r') {
        --text_end;
        end = kCrLf;
      }
    }
    lines_.push_back(parse_line(std::string(bytes.substr(start, text_end - start)), std::move(end)));
    start = lf == npos ? bytes.size() : lf + 1;
  }
}

// The first header with a matching name wins. Later duplicates are reached by no lookup.
size_t ProfileText::find_section(std::string_view section) const {
  std::string_view wanted = trim(section);
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && same_name(lines_[i].name, wanted)) return i;
  return npos;
}

// The section runs up to the next header or the end of the file, trailing blank and comment lines
// included.
size_t ProfileText::section_end(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return i;
}

size_t ProfileText::find_key(size_t header, std::string_view key) const {
  std::string_view wanted = trim(key);
  size_t end = section_end(header);
  for (size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Kind::Entry && same_name(lines_[i].name, wanted)) return i;
  return npos;
}

std::optional<std::string> ProfileText::value(std::string_view section, std::string_view key) const {
  size_t header = find_section(section);
  if (header == npos) return std::nullopt;
  size_t at = find_key(header, key);
  if (at == npos) return std::nullopt;
  std::string_view text = lines_[at].text;
  // The value is everything after the first '=', so "k = a=b" yields "a=b". An Entry always holds
  // an '=', because parse_line only gives that kind to lines that have one.
  return std::string(trim(text.substr(text.find('=') + 1)));
}

// With "[Mail]" and later "[MAIL]" the result is "Mail\0". The first spelling is kept, and no
// extra terminating zero is added.
std::string ProfileText::section_names() const {
  std::string out;
  std::unordered_set<std::string> seen;
  for (const Line& line : lines_) {
    if (line.kind != Kind::Section || !seen.insert(folded(line.name)).second) continue;
    out += line.name;
    out += '\0';
  }
  return out;
}

// Only keys of the first section with this name are listed, matching what value() can reach.
std::string ProfileText::key_names(std::string_view section) const {
  std::string out;
  size_t header = find_section(section);
  if (header == npos) return out;
  size_t end = section_end(header);
  std::unordered_set<std::string> seen;
  for (size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind != Kind::Entry || !seen.insert(folded(lines_[i].name)).second) continue;
    out += lines_[i].name;
    out += '\0';
  }
  return out;
}

void ProfileText::insert(size_t at, std::string text) {
  // The line before gets a line end if it was the file's unterminated last line.
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = kCrLf;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), parse_line(std::move(text), kCrLf));
}

bool ProfileText::set(std::string_view section, std::string_view key, std::string_view value) {
  size_t header = find_section(section);
  if (header == npos) {
    // A new section is parted from the text before it by a blank line, unless the file is empty or
    // already ends in a blank line.
    if (!lines_.empty() && !trim(lines_.back().text).empty()) insert(lines_.size(), "");
    insert(lines_.size(), "[" + std::string(trim(section)) + "]");
    // The section and key are trimmed, but the value is written as given.
    insert(lines_.size(), std::string(trim(key)) + "=" + std::string(value));
    return true;
  }
  size_t at = find_key(header, key);
  if (at != npos) {
    std::string_view current = lines_[at].text;
    if (trim(current.substr(current.find('=') + 1)) == value) return false;  // reads back the same
    // The key keeps the spelling it has in the file.
    lines_[at] = parse_line(lines_[at].name + "=" + std::string(value), lines_[at].end);
    return true;
  }
  // A new key goes after the section's last non-blank line, so blank lines that separate
  // it from the next section stay where they are.
  size_t after = header;
  size_t end = section_end(header);
  for (size_t i = header + 1; i < end; ++i)
    if (!trim(lines_[i].text).empty()) after = i;
  insert(after + 1, std::string(trim(key)) + "=" + std::string(value));
  return true;
}

bool ProfileText::erase_key(std::string_view section, std::string_view key) {
  size_t header = find_section(section);
  if (header == npos) return false;
  size_t at = find_key(header, key);
  if (at == npos) return false;
  // Only the first matching line goes. A later duplicate of the key then becomes the one value()
  // finds.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool ProfileText::erase_section(std::string_view section) {
  size_t header = find_section(section);
  if (header == npos) return false;
  // This removes the header through section_end, including blank and comment lines before the next
  // header. A later section with the same name then counts.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
               lines_.begin() + static_cast<std::ptrdiff_t>(section_end(header)));
  return true;
}

// For an unedited text this gives back the constructor's bytes exactly.
std::string ProfileText::bytes() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

}  // namespace platform::profile

/*
 * Handles DOS-style names: compares them without regard to case, tests that a name stays in its
 * directory, forms the 8.3 short name, and takes DOS paths apart and joins them at their
 * separators. Comparison and the short name share one upper-casing map, so both agree on which
 * letters are the same.
 */
#include "entry_names.h"

namespace unizip {
namespace {

// Upper case in code page 866: ASCII a-z, Cyrillic а-п (0xA0-0xAF) to А-П (0x80-0x8F),
// р-я (0xE0-0xEF) to Р-Я (0x90-0x9F), ё (0xF1) to Ё (0xF0). Other bytes stay.
unsigned char dos_upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  // а (0xA0) minus 0x20 gives А (0x80).
  if (c >= 0xA0 && c <= 0xAF) return static_cast<unsigned char>(c - 0x20);
  // р (0xE0) minus 0x50 gives Р (0x90).
  if (c >= 0xE0 && c <= 0xEF) return static_cast<unsigned char>(c - 0x50);
  if (c == 0xF1) return 0xF0;
  return c;
}

}  // namespace

bool dos_names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (dos_upper(static_cast<unsigned char>(a[i])) != dos_upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool is_bare_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(":\\/") == std::string_view::npos;
}

std::string dos_short_name(std::string_view name) {
  // The last dot splits the name: "a.b.txt" gives "A.B" and "TXT", while "file." has an empty
  // extension and becomes "FILE" with no dot.
  const size_t dot = name.rfind('.');
  auto part = [](std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    for (char& c : out) c = static_cast<char>(dos_upper(static_cast<unsigned char>(c)));
    return out;
  };
  std::string out = part(name.substr(0, dot), 8);
  if (dot != std::string_view::npos) {
    const std::string extension = part(name.substr(dot + 1), 3);
    if (!extension.empty()) out += "." + extension;
  }
  return out;
}

std::string_view last_component(std::string_view dos_path) {
  // A drive colon also cuts, so "C:REPORT" gives "REPORT".
  size_t cut = dos_path.find_last_of(":\\/");
  return cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
}

std::string join_dos_path(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // An empty directory yields the bare name, and "C:" gets no "\", which gives "C:NAME".
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '\\';
  out += name;
  return out;
}

}  // namespace unizip

// Splitting and quoting of DOS-style command lines (see command_line.h).
#include "exec/command_line.h"

namespace platform::exec {
namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        // Only inside a quoted stretch do two double quotes give one literal quote: "a""b" yields
        // a"b. Outside a stretch, each double quote just opens or closes one.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          word += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (is_blank(c) && !quoted) {
        break;
      } else {
        word += c;
      }
    }
    // The word is kept even when it is empty, so "" on a line yields an empty word, which
    // quote_word writes back as "".
    words.push_back(std::move(word));
  }
  return words;
}

std::string quote_word(std::string_view word) {
  // An empty word is quoted as well, because splitting would drop an unquoted empty word.
  if (!word.empty() && word.find_first_of(" \t\"") == std::string_view::npos) return std::string(word);
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string join_command_line(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += quote_word(w);
  }
  return out;
}

}  // namespace platform::exec

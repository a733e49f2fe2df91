#include "command_line.h"

#include <vector>

#include "entry_names.h"

namespace unizip {
namespace {

struct Words {
  std::vector<std::string> options;  // "-X" words between the program and the paths
  std::vector<std::string> paths;
};

struct Word {
  std::string text;
  bool quoted = false;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits at blanks; a word in double quotes may hold blanks (a DOS name never holds a
// quote). Nothing for a quote that is not closed, or that does not make up a whole word.
std::optional<std::vector<Word>> split_words(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == line.size()) break;
    Word word;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.text = line.substr(i + 1, close - i - 1);
      word.quoted = true;
      i = close + 1;
      if (i < line.size() && !is_blank(line[i])) return std::nullopt;
    } else {
      const size_t start = i;
      while (i < line.size() && !is_blank(line[i])) ++i;
      word.text = line.substr(start, i - start);
      if (word.text.find('"') != std::string::npos) return std::nullopt;
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Splits the line and checks the program word ("pkzip" or "pkzip.exe", any case).
std::optional<Words> split(std::string_view line, std::string_view program) {
  std::optional<std::vector<Word>> words = split_words(line);
  if (!words || words->empty()) return std::nullopt;
  std::string_view first = words->front().text;
  if (first.size() == program.size() + 4 && dos_names_equal(first.substr(program.size()), ".exe"))
    first = first.substr(0, program.size());
  if (!dos_names_equal(first, program)) return std::nullopt;

  Words out;
  size_t w = 1;
  // A quoted word is always a path, even one that begins with "-".
  for (; w < words->size() && !(*words)[w].quoted && (*words)[w].text.front() == '-'; ++w)
    out.options.push_back((*words)[w].text);
  for (; w < words->size(); ++w) {
    if ((*words)[w].text.empty()) return std::nullopt;
    out.paths.push_back((*words)[w].text);
  }
  return out;
}

}  // namespace

std::optional<PackCommand> parse_pack_command(std::string_view line) {
  std::optional<Words> words = split(line, "pkzip");
  if (!words || words->paths.size() != 2) return std::nullopt;
  for (const std::string& option : words->options)
    if (option != "-S" && option != "-j") return std::nullopt;
  return PackCommand{words->paths[0], words->paths[1]};
}

std::optional<UnpackCommand> parse_unpack_command(std::string_view line) {
  std::optional<Words> words = split(line, "pkunzip");
  if (!words || words->paths.size() != 3) return std::nullopt;
  UnpackCommand command;
  for (const std::string& option : words->options) {
    if (option == "-o") {
      command.overwrite = true;
    } else if (option.size() > 2 && option.size() <= 2 + 19 && option[1] == 'm' &&
               option.find_first_not_of("0123456789", 2) == std::string::npos) {
      command.most_bytes = std::stoull(option.substr(2));
    } else {
      return std::nullopt;
    }
  }
  command.archive = words->paths[0];
  command.destination = words->paths[1];
  command.entry = words->paths[2];
  return command;
}

}  // namespace unizip

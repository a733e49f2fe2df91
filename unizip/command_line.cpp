#include "command_line.h"

#include <vector>

#include "entry_names.h"

namespace unizip {
namespace {

struct Words {
  std::vector<std::string_view> options;  // "-X" words between the program and the paths
  std::vector<std::string_view> paths;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits at blanks and checks the program word ("pkzip" or "pkzip.exe", any case).
std::optional<Words> split(std::string_view line, std::string_view program) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  if (words.empty()) return std::nullopt;
  std::string_view first = words.front();
  if (first.size() == program.size() + 4 && dos_names_equal(first.substr(program.size()), ".exe"))
    first = first.substr(0, program.size());
  if (!dos_names_equal(first, program)) return std::nullopt;

  Words out;
  size_t w = 1;
  for (; w < words.size() && words[w].front() == '-'; ++w) out.options.push_back(words[w]);
  for (; w < words.size(); ++w) out.paths.push_back(words[w]);
  return out;
}

}  // namespace

std::optional<PackCommand> parse_pack_command(std::string_view line) {
  std::optional<Words> words = split(line, "pkzip");
  if (!words || words->paths.size() != 2) return std::nullopt;
  for (std::string_view option : words->options)
    if (option != "-S" && option != "-j") return std::nullopt;
  return PackCommand{std::string(words->paths[0]), std::string(words->paths[1])};
}

std::optional<UnpackCommand> parse_unpack_command(std::string_view line) {
  std::optional<Words> words = split(line, "pkunzip");
  if (!words || words->paths.size() != 3) return std::nullopt;
  UnpackCommand command;
  for (std::string_view option : words->options) {
    if (option != "-o") return std::nullopt;
    command.overwrite = true;
  }
  command.archive = words->paths[0];
  command.destination = words->paths[1];
  command.entry = words->paths[2];
  return command;
}

}  // namespace unizip

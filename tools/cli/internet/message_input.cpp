#include "tools/cli/internet/message_input.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tools/cli/internet/message_reader.h"

namespace cli::internet {
namespace {

// Counting the word "multipart" bounds how deep the parser has to go: every level of
// nesting needs one.
constexpr int kMostMultipartWords = 5 * kMostMultipartLevels;

int CountMultipart(const char* text, size_t size) {
  int count = 0;
  constexpr size_t kWord = 9;
  for (size_t i = 0; i + kWord <= size; ++i)
    if ((text[i] == 'm' || text[i] == 'M') && strncasecmp(text + i, "multipart", kWord) == 0) ++count;
  return count;
}

}  // namespace

bool NamesTooManyMultiparts(const char* text, size_t size) { return CountMultipart(text, size) > kMostMultipartWords; }

MessageInput CopyStandardInput(const std::string& path, bool dot_ends) {
  std::FILE* out = std::fopen(path.c_str(), "wbx");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  MessageInput input{path, false};
  int multipart = 0;
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t got = 0;
  bool written = true;
  // getline keeps one line in memory; a line of any length is read in one piece, which the
  // parser needs as well (a header of a megabyte is a megabyte).
  while ((got = ::getline(&line, &capacity, stdin)) > 0) {
    const size_t size = static_cast<size_t>(got);
    if (dot_ends && (std::strcmp(line, ".\n") == 0 || std::strcmp(line, ".\r\n") == 0)) break;
    multipart += CountMultipart(line, size);
    if (std::fwrite(line, 1, size, out) != size) written = false;
  }
  std::free(line);
  if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path);
  input.too_deep = multipart > kMostMultipartWords;
  return input;
}

}  // namespace cli::internet

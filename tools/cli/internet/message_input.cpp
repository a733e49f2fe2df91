#include "tools/cli/internet/message_input.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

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
  // Read in pieces of at most a chunk: a line of any length costs no more memory. The end
  // of the previous piece is kept for a word that a piece boundary cuts.
  constexpr size_t kChunk = 64 * 1024;
  constexpr size_t kCarry = 8;
  std::string piece(kCarry + kChunk + 1, '\0');
  size_t carried = 0;
  bool line_start = true;
  bool written = true;
  for (;;) {
    // One line, or the first kChunk bytes of a longer one; NUL bytes are data like any other.
    char* text = piece.data() + carried;
    size_t size = 0;
    int c = 0;
    while (size < kChunk && (c = getc_unlocked(stdin)) != EOF) {
      text[size++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    if (size == 0) break;
    const std::string_view line(text, size);
    if (dot_ends && line_start && (line == ".\n" || line == ".\r\n")) break;
    multipart += CountMultipart(piece.data(), carried + size);
    if (std::fwrite(text, 1, size, out) != size) written = false;
    line_start = text[size - 1] == '\n';
    const size_t keep = std::min(kCarry, carried + size);
    std::memmove(piece.data(), piece.data() + carried + size - keep, keep);
    carried = keep;
  }
  if (std::ferror(stdin)) written = false;
  if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path);
  input.too_deep = multipart > kMostMultipartWords;
  return input;
}

}  // namespace cli::internet

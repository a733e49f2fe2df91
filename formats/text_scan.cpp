/*
 * Skips leading blanks, "=" signs and tabs, and trims trailing blanks, line feeds and tabs in
 * place.
 */
#include "formats/text_scan.h"

#include <cstring>

namespace ulmex {

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '=' || *text == '\t') ++text;
  return text;
}

// The cast back is sound because the result points into the caller's writable text.
char* SkipBlanks(char* text) { return const_cast<char*>(SkipBlanks(static_cast<const char*>(text))); }

char* TrimRight(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\t')) text[--n] = '\0';
  return text;
}

}  // namespace ulmex

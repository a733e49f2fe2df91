// Two small helpers of the readers of text lines (is99.cnf) and of fixed-width fields.
#pragma once

namespace ulmex {

// The first character that is not a blank, "=" or a tab.
const char* SkipBlanks(const char* text);
char* SkipBlanks(char* text);
// Replaces trailing blanks, line feeds and tabs by zeros; returns the string.
char* TrimRight(char* text);

}  // namespace ulmex

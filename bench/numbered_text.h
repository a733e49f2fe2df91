// Texts of the many generated records of the benchmarks' large dictionaries: a printf format
// with one number ("U%06d" -> "U000042").
#pragma once

#include <cstdio>
#include <string>

inline std::string Numbered(const char* format, int number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

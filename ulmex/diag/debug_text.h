// Lines of the debug log written in the source as UTF-8; the log keeps code page 1251.
#pragma once

#include <string>

#include "platform/codepage.h"
#include "ulmex/ulmex.h"

namespace ulmex {

// A line written as a string literal (converted once, then kept by the code-page layer).
inline void Log(const char* utf8_literal) { ADDDEBSTR(platform::cp1251_literal(utf8_literal)); }

// A line made at run time, followed by a tail already in the log's code page.
inline void Log(const std::string& utf8, const std::string& cp1251_tail = {}) {
  ADDDEBSTR((platform::cp1251(utf8) + cp1251_tail).c_str());
}

}  // namespace ulmex

// How the address-book exports end: 0 or 1 to the client, and the outcome as the last line of
// their call in the debug log. Both export files answer this way, so a log reads alike.
#pragma once

#include <cstdint>

#include "ulmex/ulmex.h"

namespace ulmex {

inline uint16_t ExportOk(const char* line) {
  ADDDEBSTR(line);
  return 0;
}

inline uint16_t ExportError() {
  ADDDEBSTR("    Res => Error");
  return 1;
}

}  // namespace ulmex

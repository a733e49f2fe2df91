// The reading of is99.cnf into the library-global post-office configuration: this node,
// the post office's root and the nodes mail is routed to (codec: is99_cnf.h).
#pragma once

#include <cstdint>

#include "formats/is99_cnf.h"

namespace ulmex {

constexpr int16_t kMailConfigValid = 1;      // IDMAIL and MAILDIR found
constexpr int16_t kMailConfigIncomplete = -1;  // read, but IDMAIL or MAILDIR missing
constexpr int16_t kMailConfigNotOpened = 0;

// Constructing it reads is99.cnf (full path) in text mode and sets the global results.
class MailConfig {
 public:
  explicit MailConfig(const char* is99_path);
};

// Results of the last read (start values before any).
const Is99Config& ThePostOfficeConfig();
int16_t MailConfigStatus();
void ResetMailConfig();

}  // namespace ulmex

/*
 * Maps the box names of the command line to listing selectors and tells which selectors need the
 * log-on.
 */
#include "tools/cli/box_names.h"

#include <map>

#include "tools/common/command_line.h"
#include "ulmex/ulmex.h"

namespace cli {

uint16_t BoxKind(const std::string& name) {
  static const std::map<std::string, uint16_t> kBoxes = {
      {"own", EML_BOX_USER},
      {"broadcast", EML_BOX_BROADCAST},
      {"sent", EML_BOX_SENT},
      {"local", EML_BOX_LOCAL_ALL},
      {"local-in", EML_BOX_LOCAL_RECEIVED},
      {"local-out", EML_BOX_LOCAL_OUTGOING},
      {"local-broadcast", EML_BOX_LOCAL_BROADCAST}};
  auto kind = kBoxes.find(name);
  if (kind == kBoxes.end()) throw tools::UsageError("unknown box " + name);
  return kind->second;
}

// Every selector not above EML_BOX_SENT counts as a post office box, so this rests on how the
// library numbers its box constants.
bool IsPostOfficeBox(uint16_t box_kind) { return box_kind <= EML_BOX_SENT; }

}  // namespace cli

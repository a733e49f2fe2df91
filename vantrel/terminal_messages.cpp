/*
 * Starts the platform's dialog watch under the name "vantrel" and searches the lines it collected
 * for the missing-settings phrase.
 */
#include "vantrel/terminal_messages.h"

#include <string>

#include "platform/automation.h"

namespace vantrel {

void WatchMessages(bool print) { platform::automation::watch_dialogs("vantrel", print); }

bool NotSetUpSaid() {
  for (const std::string& line : platform::automation::dialog_lines_said())
    if (line.find("Необходимо указать") != std::string::npos) return true;
  return false;
}

}  // namespace vantrel

#include "vantrel/terminal_messages.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/window.h"

namespace vantrel {
namespace {

namespace automation = platform::automation;

std::vector<std::string>& Shown() {
  static std::vector<std::string> shown;
  return shown;
}

void PrintAndAnswer(automation::Dialog& dialog) {
  const std::string line = automation::dialog_line(dialog.info());
  std::vector<std::string>& shown = Shown();
  bool seen = false;
  for (const std::string& earlier : shown) seen = seen || earlier == line;
  // The library may say the same thing at every poll: once is enough.
  if (!seen) {
    std::fprintf(stderr, "vantrel: %s\n", line.c_str());
    shown.push_back(line);
  }
  dialog.enter();
}

void Note(automation::Dialog& dialog) {
  Shown().push_back(automation::dialog_line(dialog.info()));
  automation::leave_open()(dialog);
}

}  // namespace

void WatchMessages(bool print) {
  const automation::Handler handler = print ? automation::Handler(PrintAndAnswer) : automation::Handler(Note);
  static automation::Registration dialogs = automation::on(automation::Match{}, handler);
  static automation::Registration boxes = automation::on(automation::message_box(""), handler);
}

bool NotSetUpSaid() {
  for (const std::string& line : Shown())
    if (line.find("Необходимо указать") != std::string::npos) return true;
  return false;
}

}  // namespace vantrel

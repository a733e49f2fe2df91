#include "tools/cli/library_messages.h"

#include <cstdio>
#include <vector>

#include "platform/automation.h"
#include "platform/window.h"
#include "tools/cli/client_session.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

namespace automation = platform::automation;

// The texts shown so far, as printed: the cause of a failure is looked up among them.
std::vector<std::string>& Shown() {
  static std::vector<std::string> shown;
  return shown;
}

void PrintAndAnswer(automation::Dialog& dialog) {
  const std::string line = automation::dialog_line(dialog.info());
  std::vector<std::string>& shown = Shown();
  // The library may say the same thing again (a retried start): once is enough.
  bool seen = false;
  for (const std::string& earlier : shown) seen = seen || earlier == line;
  if (!seen) {
    std::fprintf(stderr, "ulmex: %s\n", line.c_str());
    shown.push_back(line);
  }
  dialog.enter();
}

bool Said(const char* part) {
  for (const std::string& line : Shown())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// On a display the user reads and answers the box; only what it said is kept.
void Note(automation::Dialog& dialog) {
  Shown().push_back(automation::dialog_line(dialog.info()));
  automation::leave_open()(dialog);
}

}  // namespace

void WatchLibraryMessages(bool print) {
  const automation::Handler handler = print ? automation::Handler(PrintAndAnswer) : automation::Handler(Note);
  static automation::Registration dialogs = automation::on(automation::Match{}, handler);
  static automation::Registration boxes = automation::on(automation::message_box(""), handler);
}

int StartFailed() {
  // The library's own texts name the cause; the words after them say what to do about it.
  struct Cause {
    const char* said;
    ExitStatus status;
    const char* advice;
  };
  static const Cause kCauses[] = {
      // A workstation without its settings also fails the checks that need them: first.
      {"Необходимо указать", kNotSetUp, "this workstation is not set up for mail: run ulmex-po workstation"},
      {"is99.cnf", kPostOfficeAway,
       "the post office cannot be reached or its configuration is damaged: check that the post office's "
       "directory is there (mounted) and that ulmex-po check passes"},
      {"Неверно указано почтовое имя или пароль", kNoLogOn,
       "cannot log on: the post office does not accept this workstation's user and password (a wrong "
       "password, an unknown or expired user, or an unreadable user registry freg.dbf); set them with "
       "ulmex-po workstation, or ask the post office's administrator"},
  };
  for (const Cause& cause : kCauses)
    if (Said(cause.said)) {
      std::fprintf(stderr, "ulmex: %s\n", cause.advice);
      return cause.status;
    }
  std::fprintf(stderr, "ulmex: the mail session could not start\n");
  return kNotDone;
}

size_t LibraryTextCount() { return Shown().size(); }

std::vector<std::string> LibraryTextsFrom(size_t n) {
  const std::vector<std::string>& shown = Shown();
  return n < shown.size() ? std::vector<std::string>(shown.begin() + static_cast<long>(n), shown.end())
                          : std::vector<std::string>();
}

int StartForLocalBox(ClientSession& session, bool& started) {
  started = session.Start();
  if (started) return kDone;
  const int status = StartFailed();
  if (status == kNoLogOn || status == kPostOfficeAway) started = session.StartLocalOnly();
  return status;
}

std::string SeeAbove() { return Shown().empty() ? std::string() : " (see the library's message)"; }

int LogOnRefused() {
  std::fprintf(stderr,
               "ulmex: cannot log on: the post office refused the log-on (the user is logged on at another "
               "workstation, or the post office's directory cannot be written)\n");
  return kNoLogOn;
}

}  // namespace cli

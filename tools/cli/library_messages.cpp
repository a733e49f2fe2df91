/*
 * Reads the texts the mail library has shown in its dialogs, as the automation layer records them.
 * WatchLibraryMessages starts the watching. StartFailed matches the recorded texts against known
 * causes to pick an exit status and print advice, and the other helpers count them, slice them or
 * point the user to them. Every result depends on what has been recorded by the time of the call.
 */
#include "tools/cli/library_messages.h"

#include <cstdio>
#include <vector>

#include "platform/automation.h"
#include "platform/window.h"
#include "tools/cli/client_session.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

// The texts shown so far, as printed: the cause of a failure is looked up among them.
const std::vector<std::string>& Shown() { return platform::automation::dialog_lines_said(); }

bool Said(const char* part) {
  // Matches a fragment anywhere in any recorded line.
  for (const std::string& line : Shown())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

void WatchLibraryMessages(bool print) { platform::automation::watch_dialogs("ulmex", print); }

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
  // The loop returns on the first cause found, so the table's order decides between causes that
  // show up together.
  for (const Cause& cause : kCauses)
    if (Said(cause.said)) {
      std::fprintf(stderr, "ulmex: %s\n", cause.advice);
      return cause.status;
    }
  std::fprintf(stderr, "ulmex: the mail session could not start\n");
  // No known text matched: a generic message and kNotDone.
  return kNotDone;
}

size_t LibraryTextCount() { return Shown().size(); }

std::vector<std::string> LibraryTextsFrom(size_t n) {
  const std::vector<std::string>& shown = Shown();
  // An n at or past the end gives an empty vector; LibraryTextCount taken before a call and passed
  // here afterwards yields only the texts that call added.
  return n < shown.size() ? std::vector<std::string>(shown.begin() + static_cast<long>(n), shown.end())
                          : std::vector<std::string>();
}

int StartForLocalBox(ClientSession& session, bool& started) {
  started = session.Start();
  if (started) return kDone;
  const int status = StartFailed();
  // Only a refused log-on or an unreachable post office falls back to a session on the local box
  // alone. The failure status is returned even when that fallback starts, so callers must check
  // started.
  if (status == kNoLogOn || status == kPostOfficeAway) started = session.StartLocalOnly();
  return status;
}

// Appended to a sentence; empty when the library has shown nothing.
std::string SeeAbove() { return Shown().empty() ? std::string() : " (see the library's message)"; }

int LogOnRefused() {
  std::fprintf(stderr,
               "ulmex: cannot log on: the post office refused the log-on (the user is logged on at another "
               "workstation, or the post office's directory cannot be written)\n");
  // Returned so callers can pass it on as their exit status.
  return kNoLogOn;
}

}  // namespace cli

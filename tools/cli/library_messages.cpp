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

// One line: the library's texts break lines and pad words with double blanks.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The texts a dialog shows (its visible static controls, in their order), 1251.
std::string DialogTexts(platform::HWND dialog) {
  std::string texts;
  platform::EnumChildWindows(
      dialog,
      [](platform::HWND child, platform::LPARAM out) -> platform::BOOL {
        if (platform::window_class_name(child) != "STATIC" ||
            (platform::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE) == 0)
          return TRUE;
        std::string text(static_cast<size_t>(platform::GetWindowTextLength(child)) + 1, '\0');
        text.resize(static_cast<size_t>(platform::GetWindowText(child, text.data(), static_cast<int>(text.size()))));
        auto& all = *reinterpret_cast<std::string*>(out);
        if (!text.empty()) all += (all.empty() ? "" : " ") + text;
        return TRUE;
      },
      reinterpret_cast<platform::LPARAM>(&texts));
  return texts;
}

void PrintAndAnswer(automation::Dialog& dialog) {
  const automation::DialogInfo& info = dialog.info();
  const std::string caption = OneLine(tools::WinText(info.caption));
  const std::string text = OneLine(tools::WinText(info.message_box ? info.text : DialogTexts(info.hwnd)));
  std::string line = caption.empty() ? text : text.empty() ? caption : caption + ": " + text;
  if (line.empty()) line = "(a message without text)";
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
  const automation::DialogInfo& info = dialog.info();
  const std::string text = info.message_box ? info.text : DialogTexts(info.hwnd);
  Shown().push_back(OneLine(tools::WinText(info.caption)) + ": " + OneLine(tools::WinText(text)));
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

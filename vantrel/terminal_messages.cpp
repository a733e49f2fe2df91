#include "vantrel/terminal_messages.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/window.h"

namespace vantrel {
namespace {

namespace automation = platform::automation;

std::vector<std::string>& Shown() {
  static std::vector<std::string> shown;
  return shown;
}

// One line of UTF-8: the texts break lines and pad words with double blanks.
std::string OneLine(const std::string& text_1251) {
  std::string line;
  for (char c : platform::to_utf8(platform::CodePage::Cp1251, text_1251)) {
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

std::string Line(const automation::DialogInfo& info) {
  const std::string caption = OneLine(info.caption);
  const std::string text = OneLine(info.message_box ? info.text : DialogTexts(info.hwnd));
  std::string line = caption.empty() ? text : text.empty() ? caption : caption + ": " + text;
  return line.empty() ? "(a message without text)" : line;
}

void PrintAndAnswer(automation::Dialog& dialog) {
  const std::string line = Line(dialog.info());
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
  Shown().push_back(Line(dialog.info()));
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

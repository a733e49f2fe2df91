/*
 * Writes what the panel's envelope list and its alerts show to standard output in UTF-8, and only
 * when VANTREL_REPORT is exactly "1". ReportList reads each line's text and item data straight
 * from the list box. Both functions flush after writing, so a script reading the pipe sees each
 * report at once.
 */
#include "vantrel/poll_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/windows.h"
#include "vantrel/mail_polling.h"
#include "vantrel/notifier_state.h"

using namespace platform;

namespace vantrel {

// Asked for by the environment (VANTREL_REPORT=1): scripted runs and the demo.
bool ReportingPolls() {
  // Read once on first use; later changes to the environment have no effect.
  static const bool wanted = [] {
    const char* value = std::getenv("VANTREL_REPORT");
    return value && std::strcmp(value, "1") == 0;
  }();
  return wanted;
}

void ReportList() {
  if (!ReportingPolls()) return;
  const HWND list = Notifier().list_box;
  const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  std::printf("vantrel: %d envelope(s) waiting for %s\n", static_cast<int>(count < 0 ? 0 : count),
              to_utf8(CodePage::Cp1251, ThePoll().user_name).c_str());
  for (LRESULT i = 0; i < count; ++i) {
    // Sized from LB_GETTEXTLEN plus one for the terminator, then cut back to the text's real
    // length.
    std::string text(static_cast<size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    const int kind = static_cast<int>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    for (char& c : text) {
      // Tab stops inside a list line appear as '|' in the report.
      if (c == '\t') c = '|';
    }
    // Item data 1 marks a mail envelope; any other value is reported as docs.
    std::printf("  [%s] %s\n", kind == 1 ? "mail" : "docs", to_utf8(CodePage::Cp1251, text).c_str());
  }
  std::fflush(stdout);
}

void ReportAlert(const std::string& what) {
  if (!ReportingPolls()) return;
  std::printf("vantrel: alert: %s\n", to_utf8(CodePage::Cp1251, what).c_str());
  std::fflush(stdout);
}

}  // namespace vantrel

// A scripted run (VANTREL_REPORT=1, e.g. headless, where there is no screen) gets what the
// screen shows written to standard output in UTF-8: each poll's list and the alerts.
#pragma once

#include <string>

namespace vantrel {

bool ReportingPolls();
// The list after a poll that talked to the library.
void ReportList();
// An alert raised (a short description, 1251 text).
void ReportAlert(const std::string& what);

}  // namespace vantrel

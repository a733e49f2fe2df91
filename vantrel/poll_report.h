// A headless run has no screen: the notifier then writes what the screen would show (each
// poll's list, the alerts) to its standard output, in UTF-8, for scripted runs.
#ifndef VANTREL_POLL_REPORT_H
#define VANTREL_POLL_REPORT_H

#include <string>

namespace vantrel {

bool ReportingPolls();
// The list after a poll that talked to the library.
void ReportList();
// An alert raised (a short description, 1251 text).
void ReportAlert(const std::string& what);

}  // namespace vantrel

#endif

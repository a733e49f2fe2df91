// The library's message boxes on a command line. Without a display nobody can answer them:
// each is printed once on stderr as "ulmex: CAPTION: TEXT" in UTF-8 and answered with its
// default button. On a display the user answers them. What they said decides the class of
// a failure the client reports.
#pragma once

#include <string>
#include <vector>

#include "tools/cli/exit_status.h"

namespace cli {

// From now on every message box and modal dialog of the library is printed and answered
// (print: the headless window backend), or only noted (on a display).
void WatchLibraryMessages(bool print);

// After the library refused to start a session: the failure class its messages named, with
// a line on stderr saying what to do; kNotDone when no message told a known cause.
int StartFailed();
// Starts the session for work the local box can do alone. When the library refuses for
// want of the post office or of the user's record in it (StartFailed says why: kNoLogOn,
// kPostOfficeAway), a session on the local box alone takes its place. Returns kDone for a
// full session, that status for one on the local box alone; `started` tells whether either
// started.
class ClientSession;
int StartForLocalBox(ClientSession& session, bool& started);
// After EMLConnect refused: the line on stderr, and kNoLogOn.
int LogOnRefused();
// " (see the library's message)" when the library has shown one in this run, else "".
std::string SeeAbove();
// How many texts the library has shown in this run, and those from the n-th on (UTF-8,
// "CAPTION: TEXT"): what one call of the library said.
size_t LibraryTextCount();
std::vector<std::string> LibraryTextsFrom(size_t n);

}  // namespace cli

// The library's message boxes on a command line. Without a display nobody can answer them:
// each is printed once on stderr as "ulmex: CAPTION: TEXT" in UTF-8 and answered with its
// default button. What they said decides the class of a failure the client reports.
#pragma once

#include <string>

#include "tools/cli/exit_status.h"

namespace cli {

// Prints and answers every message box and modal dialog of the library from now on (the
// headless window backend only: on a display the user answers them).
void PrintLibraryMessages();

// After the library refused to start a session: the failure class its messages named, with
// a line on stderr saying what to do; kNotDone when no message told a known cause.
int StartFailed();
// After EMLConnect refused: the line on stderr, and kNoLogOn.
int LogOnRefused();
// " (see the message above)" when the library has shown one in this run, else "".
std::string SeeAbove();

}  // namespace cli

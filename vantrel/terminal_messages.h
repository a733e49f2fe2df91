// The notifier's and the library's message boxes as a terminal sees them, and what they tell
// about the workstation. Headless nobody can answer a box: each is printed once on stderr as
// "vantrel: CAPTION: TEXT" in UTF-8 and answered with its default button. On a display the
// user reads and answers it; only its text is kept.
#pragma once

namespace vantrel {

// Exit statuses of the program, the classes `ulmex` uses for the same outcomes.
enum ExitStatus : int {
  kExitDone = 0,
  kExitAlreadyRunning = 1,  // a notifier of this workstation runs (it was brought forward)
  kExitUsage = 2,
  kExitNotSetUp = 5,        // the workstation has no usable mail configuration
};

// From now on every message box and dialog is printed and answered (print), or only noted.
void WatchMessages(bool print);

// Whether a box shown since the watch began said that the workstation's mail settings are
// missing (the library asks for them to be set: "Необходимо указать ...").
bool NotSetUpSaid();

}  // namespace vantrel

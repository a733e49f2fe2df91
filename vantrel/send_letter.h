// Sending one short letter through the mail library: one envelope with one recipient and the
// text attached as the file "qzmail.txt".
#pragma once

#include <string>

#include "platform/windows.h"

namespace vantrel {

// What became of a letter. kSent and kSavedForLater: the letter is in the library's hands.
// The others: the letter is still the user's (nothing was handed over, except after kSendFailed,
// where the library has kept a copy in its local box).
enum class LetterOutcome {
  kSent,                // delivered to the post office
  kSavedForLater,       // saved in the local box: the workstation is not logged on
  kMailProgramRunning,  // the mail or document-flow program runs: the library was not touched
  kLibraryUnavailable,  // no library, no session, or the library lacks "EMLSendEnvelope"
  kTextFileFailed,      // the text could not be written to its file
  kSendFailed,          // logged on, but the delivery failed (the library keeps a copy in the local box)
};

// Builds the envelope (sender: the logged-on user's mail name; subject and text converted to
// code page 866; the recipient as typed, kind 3 when it names an external addressee behind a
// gateway) and hands it to "EMLSendEnvelope" through the library bound for the client window.
// Address, subject and text in code page 1251.
LetterOutcome SendLetter(platform::HWND client, const std::string& address, const std::string& subject,
                         const std::string& text);

// True while SendLetter holds the library bound. A poll then waits: its release of the
// library would unload it under the send.
bool SendingLetter();

}  // namespace vantrel

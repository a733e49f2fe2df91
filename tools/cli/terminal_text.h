// Texts of letters on a terminal. A subject, a name or a file name comes from whoever sent
// the letter: a control character in it (ESC, BEL, a line break) would rewrite the user's
// terminal or forge lines of output. Text output shows such characters escaped; JSON
// escapes them by itself.
#pragma once

#include <string>
#include <string_view>

#include "ulmex/ulmex.h"

namespace cli {

// UTF-8 text with every C0 and C1 control character and DEL escaped: \n, \r, \t, \a, \b,
// \f, \v, \e, else \xHH (C0, DEL) or \u0080..\u009F (C1).
std::string Printable(std::string_view utf8);

// The first control character of a UTF-8 text as Printable shows it, or an empty string.
std::string FirstControl(std::string_view utf8);

// An envelope whose central record could not be read: the listing gives it without date
// (day 0, which no record has) and without sender.
bool HasDamagedRecord(const EMENVELOPE& envelope);

}  // namespace cli

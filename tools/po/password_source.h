// The password a command works with: the value of --password when it is given (visible to
// every user of the machine while the command runs), else one line of standard input,
// asked for without echo when standard input is a terminal.
#pragma once

#include <string>

#include "tools/common/command_line.h"

namespace po {

// ToolError when no password comes, or when the two typed on a terminal differ (confirm).
std::string PasswordOf(const tools::CommandLine& line, const std::string& user, bool confirm);

}  // namespace po

// The commands of ulmex-po. Each takes the arguments after its name, prints what it did,
// and returns the exit status; errors in plain words are thrown as ToolError (status 1) or
// tools::UsageError (status 2).
#pragma once

#include <string>
#include <vector>

namespace po {

using Args = std::vector<std::string>;

int RunInit(const Args& args);
int RunUser(const Args& args);
int RunWorkstation(const Args& args);
int RunCheck(const Args& args);
int RunPasswd(const Args& args);
int RunCompact(const Args& args);
int RunDomain(const Args& args);
// A mail domain as given on the command line, checked and in lower case.
std::string CheckedDomain(const std::string& text);

}  // namespace po

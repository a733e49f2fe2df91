// The commands of ulmex. Each takes the arguments after its name and returns the exit
// status (exit_status.h); a wrong command line throws tools::UsageError (status 2).
#pragma once

#include <string>
#include <vector>

#include "tools/cli/exit_status.h"

namespace cli {

using Args = std::vector<std::string>;

// Prints "ulmex: MESSAGE" on stderr and answers the status.
int Fail(const std::string& message, int status = kNotDone);
int WhoAmI(const Args& args);
int List(const Args& args);
int Send(const Args& args);
int Receive(const Args& args);
int Delete(const Args& args);
int Show(const Args& args);
int Group(const Args& args);
int Resolve(const Args& args);

}  // namespace cli

// The commands of ulmex. Each takes the arguments after its name and returns the exit
// status (0 done, 1 the library reported a failure); a wrong command line throws
// tools::UsageError (status 2).
#pragma once

#include <string>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

int Fail(const std::string& message);
int WhoAmI(const Args& args);
int List(const Args& args);
int Send(const Args& args);
int Receive(const Args& args);
int Delete(const Args& args);
int Group(const Args& args);
int Resolve(const Args& args);

}  // namespace cli

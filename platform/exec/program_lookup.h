// Finding the program a command line names (rules in platform/exec.h).
#pragma once

#include <string>
#include <string_view>

namespace platform::exec {

// The host path of the program, or a DOS error number: 2 file not found, 3 path not found.
int find_program(std::string_view name, std::string& host_path);

}  // namespace platform::exec

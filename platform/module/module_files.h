// Where the files of modules are: the built shared objects that stand for the platform
// modules the system names ("ulmex.dll", the archiver "unizip"), and the directories of the
// running program and of the platform layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::module {

// The shared object that stands for a module name given without a directory ("ulmex.dll",
// "UNIZIP"), or nothing when the name is not one of ours.
std::optional<std::string> built_object_for(std::string_view name);

// Directories searched for a built shared object, in order: the program's directory, each
// directory of LD_LIBRARY_PATH, the directory of the platform layer's own shared object.
std::vector<std::string> built_object_search_path();

// Host path of the running program, and its directory.
std::string program_file();
std::string program_directory();

}  // namespace platform::module

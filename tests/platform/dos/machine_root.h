// A throw-away machine root for one test: ULMEX_ROOT points into a fresh temporary
// directory, the drive map is read anew, and everything is removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos_paths.h"

// A drive map that reaches the whole host through Z:, for tests that name host files.
inline const char* const kWholeHostAsZ = "[Drives]\nZ=/\n";

class MachineRoot {
 public:
  explicit MachineRoot(const std::string& drives_ini = "") {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ulmex-dos-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    if (!drives_ini.empty()) write("drives.ini", drives_ini);
    ::setenv("ULMEX_ROOT", dir_.c_str(), 1);
    platform::reset_drive_map();
  }
  ~MachineRoot() {
    ::unsetenv("ULMEX_ROOT");
    platform::reset_drive_map();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  MachineRoot(const MachineRoot&) = delete;
  MachineRoot& operator=(const MachineRoot&) = delete;

  const std::string& dir() const { return dir_; }
  std::string c() const { return dir_ + "/c"; }

  // Writes a host file below the root (relative path), creating its directories.
  void write(const std::string& rel, const std::string& content) const {
    std::filesystem::path p = std::filesystem::path(dir_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  void mkdir(const std::string& rel) const { std::filesystem::create_directories(std::filesystem::path(dir_) / rel); }

 private:
  std::string dir_;
};

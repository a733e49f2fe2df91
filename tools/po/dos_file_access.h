// Whole-file reads and writes of post-office files through the platform's DOS file
// services, with the share modes the workstations use, so that the admin tool never
// tears a file that a workstation is reading or appending to.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace po {

// A failure of the tool that it reports in plain words (exit status 1).
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool DosExists(const std::string& dos_path);
// The file's bytes (read shared, as the workstations read); ToolError when it cannot be read.
std::string ReadDosFile(const std::string& dos_path);
// Creates a new file holding bytes; ToolError when it exists or cannot be written.
void CreateDosFile(const std::string& dos_path, const std::string& bytes);
// Creates the file empty unless it exists already.
void EnsureDosFile(const std::string& dos_path);
// Overwrites bytes at offset of an existing file, denying other writers meanwhile.
void WriteDosFileAt(const std::string& dos_path, long offset, const std::string& bytes);
// Creates a DOS text file (LF written as CR LF).
void CreateDosTextFile(const std::string& dos_path, const std::string& text);
// Creates the directory unless it exists.
void EnsureDosDirectory(const std::string& dos_path);
// Names of the files in a directory matching a DOS pattern ("*.BOX"), as found.
std::vector<std::string> ListDosFiles(const std::string& dos_dir, const std::string& pattern);
// The host path of an existing DOS path; ToolError when it does not resolve.
std::string HostPathOf(const std::string& dos_path);

}  // namespace po

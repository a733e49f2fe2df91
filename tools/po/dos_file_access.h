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

// A handle of the platform's DOS file services, closed when it is destroyed.
class DosHandle {
 public:
  DosHandle() = default;
  explicit DosHandle(int handle) : handle_(handle) {}
  ~DosHandle();
  DosHandle(DosHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  DosHandle& operator=(DosHandle&& other) noexcept;
  DosHandle(const DosHandle&) = delete;
  DosHandle& operator=(const DosHandle&) = delete;
  int get() const { return handle_; }

 private:
  int handle_ = -1;
};

// Opens an existing file for reading and writing, denying other writers, as the
// workstations open a shared file they change: a sharing conflict is tried again up to 10
// times a second apart. ToolError when it cannot be opened.
DosHandle OpenForUpdate(const std::string& dos_path);
// The bytes of an open file, from its start.
std::string ReadAll(const DosHandle& file, const std::string& dos_path);
// Overwrites bytes at offset of an open file.
void WriteAt(const DosHandle& file, long offset, const std::string& bytes, const std::string& dos_path);

bool DosExists(const std::string& dos_path);
// The file's bytes (read shared, as the workstations read); ToolError when it cannot be read.
std::string ReadDosFile(const std::string& dos_path);
// Creates a new file holding bytes; ToolError when it exists or cannot be written.
void CreateDosFile(const std::string& dos_path, const std::string& bytes);
// Creates the file empty unless it exists already.
void EnsureDosFile(const std::string& dos_path);
// Creates a DOS text file (LF written as CR LF).
void CreateDosTextFile(const std::string& dos_path, const std::string& text);
// Creates the directory unless it exists.
void EnsureDosDirectory(const std::string& dos_path);
// Names of the files in a directory matching a DOS pattern ("*.BOX"), as found.
std::vector<std::string> ListDosFiles(const std::string& dos_dir, const std::string& pattern);
// A DOS path as messages name it: its host path (the DOS path may name a drive of this
// process only), or the DOS path itself when it does not resolve.
std::string NameForMessages(const std::string& dos_path);
// The host path of an existing DOS path; ToolError when it does not resolve.
std::string HostPathOf(const std::string& dos_path);

}  // namespace po

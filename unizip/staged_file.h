// An output file built under a temporary name in its target's directory and renamed into
// place only when complete, so that a failure never leaves a half-written file under the
// target's name. Until commit() succeeds the destructor removes the temporary file.
#pragma once

#include <string>

namespace unizip {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates a new, empty file under a free temporary name in dos_directory ("C:\RECV"),
  // opened for writing and denied to others. Returns UNIZIP_OK or a UNIZIP_E* result.
  int create(const std::string& dos_directory);

  int handle() const { return handle_; }            // a host descriptor while open
  const std::string& host_path() const { return host_path_; }

  // Closes the handle; UNIZIP_E_WRITE when pending data could not be written.
  int close();

  // Closes the handle and renames the file to target (a DOS path). An existing target is
  // replaced when overwrite is set (unless another program has it open: UNIZIP_E_ACCESS),
  // else the result is UNIZIP_E_EXISTS.
  int commit(const std::string& target, bool overwrite);

 private:
  void discard();

  std::string dos_path_;
  std::string host_path_;
  int handle_ = -1;
};

}  // namespace unizip

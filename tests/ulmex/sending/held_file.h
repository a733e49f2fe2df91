// A file held open by another process, as another workstation or another program of the same
// workstation holds a box while it reads or writes it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures/dos_test_dirs.h"
#include "platform/dos_files.h"

namespace sending_tests {

class HeldFile {
 public:
  // Opens the file in the child with the mode ("rb", "ab", "r+b") and share mode, and keeps it
  // open until this object goes.
  HeldFile(const std::filesystem::path& path, const char* mode, int share_mode) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      platform::DosFile* file =
          platform::_fsopen(envelope_tests::DosTestDirs::Dos(path).c_str(), mode, share_mode);
      const char answer = file != nullptr ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~HeldFile() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace sending_tests

// A private directory under $TMPDIR (else /tmp) for files on their way, removed with
// everything in it when the object is destroyed.
#pragma once

#include <filesystem>
#include <string>

namespace cli::internet {

class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& purpose);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The DOS path the library reaches it by (mapped for this process when needed).
  std::string DosPath() const;

 private:
  std::filesystem::path path_;
};

}  // namespace cli::internet

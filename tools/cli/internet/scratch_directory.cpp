/*
 * Makes a unique directory under $TMPDIR (or /tmp when it is unset or empty), removes it with all
 * its contents on destruction, and gives the DOS path the library reaches it by.
 */
#include "tools/cli/internet/scratch_directory.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

#include "platform/dos_paths.h"

namespace cli::internet {

ScratchDirectory::ScratchDirectory(const std::string& purpose) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("ulmex-" + purpose + ".XXXXXX")).string();
  // mkdtemp rewrites the trailing XXXXXX in place, so pattern then holds the real path, e.g.
  // "/tmp/ulmex-message.XXXXXX" becomes a new unique name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a directory in " + pattern);
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::DosPath() const {
  const auto dos = platform::reach_host_path(path_.string());
  // Also refused when the DOS path leaves fewer than 13 bytes under MAXPATH.
  if (!dos || dos->size() + 13 >= MAXPATH) throw std::runtime_error("the directory " + path_.string() + " cannot be reached");
  return *dos;
}

}  // namespace cli::internet

#include "staged_file.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "dos_results.h"
#include "entry_names.h"
#include "platform/dos_files.h"
#include "unizip/unizip.h"

namespace unizip {
namespace {

std::atomic<unsigned> next_stage_number{0};

// A name no one else uses: the process id keeps processes apart on a shared directory,
// the counter keeps calls of one process apart; O_EXCL settles what is left.
std::string stage_name() {
  char name[32];
  std::snprintf(name, sizeof name, "~UZ%05X%03X.TMP", static_cast<unsigned>(::getpid()) & 0xFFFFF,
                next_stage_number.fetch_add(1) & 0xFFF);
  return name;
}

}  // namespace

StagedFile::~StagedFile() { discard(); }

int StagedFile::create(const std::string& dos_directory) {
  discard();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = join_dos_path(dos_directory, stage_name());
    // Read as well as written: a finished archive is mended in place (name_flag.h).
    int handle = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_EXCL, SH_DENYRW);
    if (handle < 0) {
      if (platform::dos_errno() == DOS_EEXIST) continue;
      return result_from_dos_error(platform::dos_errno(), UNIZIP_E_WRITE);
    }
    platform::ResolvedPath resolved = platform::resolve_dos_path(path);
    dos_path_ = resolved.dos;
    host_path_ = resolved.host;
    handle_ = handle;
    return UNIZIP_OK;
  }
  return UNIZIP_E_WRITE;
}

int StagedFile::close() {
  if (handle_ < 0) return UNIZIP_OK;
  int handle = handle_;
  handle_ = -1;
  return platform::close(handle) == 0 ? UNIZIP_OK : UNIZIP_E_WRITE;
}

int StagedFile::commit(const std::string& target, bool overwrite) {
  if (dos_path_.empty()) return UNIZIP_E_WRITE;
  if (int closed = close(); closed != UNIZIP_OK) return closed;
  platform::ResolvedPath existing = platform::resolve_dos_path(target);
  if (existing.error) return UNIZIP_E_NOPATH;
  std::string destination = target;
  if (existing.exists) {
    if (existing.is_directory) return UNIZIP_E_ACCESS;
    if (!overwrite) return UNIZIP_E_EXISTS;
    // The file keeps the name it has (its letter case included). Deleting it fails while
    // another program holds it open, as overwriting it would under DOS.
    destination = existing.dos;
    if (platform::unlink(destination.c_str()) != 0)
      return result_from_dos_error(platform::dos_errno(), UNIZIP_E_WRITE);
  }
  if (platform::rename(dos_path_.c_str(), destination.c_str()) != 0)
    return result_from_dos_error(platform::dos_errno(), UNIZIP_E_WRITE);
  dos_path_.clear();
  host_path_.clear();
  return UNIZIP_OK;
}

void StagedFile::discard() {
  close();
  if (!dos_path_.empty()) platform::unlink(dos_path_.c_str());
  dos_path_.clear();
  host_path_.clear();
}

}  // namespace unizip

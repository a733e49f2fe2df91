// Owners of the handles the archiver works with, so every error path lets go of them.
#pragma once

#include <zip.h>

#include <memory>

#include "platform/dos_files.h"

namespace unizip {

// An archive opened with libzip; dropped without writing unless the owner closes it.
struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipEntryReader = std::unique_ptr<zip_file_t, ZipFileClose>;

// A DOS file handle (platform::sopen), closed through the layer so its share mode ends too.
class DosHandle {
 public:
  explicit DosHandle(int handle) : handle_(handle) {}
  ~DosHandle() { close(); }
  DosHandle(const DosHandle&) = delete;
  DosHandle& operator=(const DosHandle&) = delete;
  int get() const { return handle_; }
  bool valid() const { return handle_ >= 0; }
  void close() {
    if (handle_ >= 0) platform::close(handle_);
    handle_ = -1;
  }

 private:
  int handle_;
};

}  // namespace unizip

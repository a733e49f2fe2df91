/*
 * Caches one run of a file's bytes, data_ starting at file offset base_, and rereads from the file
 * only when a request reaches outside that run. size_ is taken once when the file is opened, so
 * growth after that is not seen; a file that shrinks yields a shorter view.
 */
#include "tools/po/file_window.h"

#include <fcntl.h>

#include <algorithm>

#include "platform/dos_files.h"

namespace po {
namespace {

// 1 MiB is the smallest refill, so nearby small requests share one read.
constexpr size_t kChunk = 1 << 20;

}  // namespace

FileWindow::FileWindow(const std::string& dos_path)
    : dos_path_(dos_path), file_(platform::sopen(dos_path.c_str(), O_RDONLY, SH_DENYNONE)) {
  if (file_.get() < 0) throw ToolError("cannot read " + NameForMessages(dos_path));
  size_ = platform::filelength(file_.get());
  if (size_ < 0) throw ToolError("cannot read " + NameForMessages(dos_path));
}

std::string_view FileWindow::At(int64_t at, size_t want) {
  if (at < 0 || at >= size_) return {};
  // end is the request clipped to the file: size 100, at 90, want 50 gives 10.
  const auto end = static_cast<size_t>(std::min<int64_t>(size_ - at, static_cast<int64_t>(want)));
  if (at < base_ || at + static_cast<int64_t>(end) > base_ + static_cast<int64_t>(data_.size())) {
    // Reads at least one chunk: size 3 MiB, at 0, want 16 reads 1 MiB; want 2 MiB reads 2 MiB.
    const auto length = static_cast<size_t>(std::min<int64_t>(size_ - at, static_cast<int64_t>(std::max(want, kChunk))));
    data_.resize(length);
    if (platform::lseek(file_.get(), static_cast<long>(at), SEEK_SET) != static_cast<long>(at))
      throw ToolError("cannot read " + NameForMessages(dos_path_));
    size_t got = 0;
    while (got < length) {
      const int n = platform::read(file_.get(), data_.data() + got, static_cast<unsigned>(std::min<size_t>(length - got, 1u << 30)));
      // A short read or an error stops the refill without throwing; the view just ends earlier.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    data_.resize(got);  // a file that shrank meanwhile ends here
    base_ = at;
  }
  const auto offset = static_cast<size_t>(at - base_);
  // The view points into data_ and is valid only until the next At that refills it.
  return std::string_view(data_).substr(offset);
}

}  // namespace po

// A read-only view of a part of a large post-office file (MAIL.BOX of gigabytes): the bytes
// around a position are read on demand, the memory held is one chunk or the largest part
// asked for at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/po/dos_file_access.h"

namespace po {

class FileWindow {
 public:
  // Opens the file shared (SH_DENYNONE), as the workstations read it; ToolError when it
  // cannot be read.
  explicit FileWindow(const std::string& dos_path);

  int64_t size() const { return size_; }
  // At least `want` bytes from `at` (fewer only at the end of the file), and whatever else
  // the window holds after them.
  std::string_view At(int64_t at, size_t want);

 private:
  std::string dos_path_;
  DosHandle file_;
  int64_t size_ = 0;
  int64_t base_ = 0;
  std::string data_;
};

}  // namespace po

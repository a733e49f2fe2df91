// The outside archiver "unizip", loaded through the module layer for one packing or
// unpacking and bound by ordinal: 5 packs by a "pkzip -S -j ARCHIVE FILE" command line,
// 4 unpacks by "pkunzip -o ARCHIVE DESTDIR FILE". The archiver splits its command line at
// blanks itself (no shell is involved); a path holding a blank goes in double quotes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace envelopes {

constexpr uint16_t kArchiverPackOrdinal = 5;
constexpr uint16_t kArchiverUnpackOrdinal = 4;
// What Run reports when the module or its function cannot be found.
constexpr uint16_t kArchiverMissing = 0xFFFF;

// A path as one word of a command line: in double quotes when it holds a blank or a tab.
std::string CommandWord(std::string_view path);

class ArchiverModule {
 public:
  ArchiverModule() = default;
  ~ArchiverModule();
  ArchiverModule(const ArchiverModule&) = delete;
  ArchiverModule& operator=(const ArchiverModule&) = delete;

  // Loads the module on first use and calls the function of that ordinal with (0, command);
  // its result, 0 when the output was written.
  uint16_t Run(uint16_t ordinal, const char* command);

 private:
  platform::HINSTANCE module_ = 0;
  bool load_failed_ = false;
};

}  // namespace envelopes

// The two command lines the archiver answers, split into their parts. Words are separated
// by blanks; a word in double quotes may hold blanks ("C:\MY MAIL\IN"). The program word
// comes first, then its options, then the paths (a quoted word is always a path). A line that
// names another program, carries an unknown option or the wrong number of paths is not
// understood (nothing is returned), so a typing error never runs as something else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace unizip {

// "pkzip [-S] [-j] ARCHIVE FILE". Paths are never stored in the archive, so -j is what
// happens whether or not it is given; -S (system and hidden files too) has nothing to
// exclude on this host.
struct PackCommand {
  std::string archive;
  std::string source;
};

// "pkunzip [-o] [-mBYTES] ARCHIVE DESTDIR FILE".
struct UnpackCommand {
  std::string archive;
  std::string destination;
  std::string entry;
  bool overwrite = false;
  std::optional<uint64_t> most_bytes;  // -mBYTES: the most the entry may unpack to
};

std::optional<PackCommand> parse_pack_command(std::string_view line);
std::optional<UnpackCommand> parse_unpack_command(std::string_view line);

}  // namespace unizip

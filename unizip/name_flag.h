// libzip stores a name whose bytes happen to read as UTF-8 only with the UTF-8 flag (bit 11
// of the general purpose flags), and refuses it as code page 437. Names here are in code
// page 866, and many lower-case Cyrillic names read as UTF-8 ("сад" is E1 A0 A4): such an
// entry is added with the flag and the flag is cleared in the finished archive, so the name
// is stored byte for byte without it, as DOS archivers store names.
#ifndef UNIZIP_NAME_FLAG_H
#define UNIZIP_NAME_FLAG_H

#include <string_view>

#include <zip.h>

namespace unizip {

// The encoding flag for zip_file_add that stores the name's bytes as they are.
zip_flags_t name_encoding_for(std::string_view name);

// Whether name_encoding_for(name) leaves the UTF-8 flag to be cleared afterwards.
bool name_needs_flag_cleared(std::string_view name);

// Clears the UTF-8 flag of the one entry of a finished archive open on handle (a layer
// handle), in its local header and its central directory record. False when the archive
// does not have the layout expected of it or a write fails.
bool clear_utf8_name_flag(int handle);

}  // namespace unizip

#endif

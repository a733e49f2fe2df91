// Unpacking one named entry of a ZIP archive into a directory.
#pragma once

#include "command_line.h"

namespace unizip {

// Writes the entry command.entry (matched without regard to case) of command.archive into
// command.destination under the entry's own name. Returns UNIZIP_OK or a UNIZIP_E* result;
// on failure the destination directory is as it was before.
int unpack(const UnpackCommand& command);

}  // namespace unizip

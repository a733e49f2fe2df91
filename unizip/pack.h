// Packing one file into a new ZIP archive.
#pragma once

#include "command_line.h"

namespace unizip {

// Writes command.archive holding command.source under its own name (without directory),
// deflated. Returns UNIZIP_OK or a UNIZIP_E* result; on failure the archive path is as it
// was before.
int pack(const PackCommand& command);

}  // namespace unizip

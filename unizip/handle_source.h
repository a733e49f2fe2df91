// libzip over the layer's file handles: an archive is read and written only through handles
// the layer opened, so the share modes they were opened with hold while libzip works.
#pragma once

#include <zip.h>

namespace unizip {

// A seekable libzip source reading an open handle from its start (the handle stays the
// caller's and must outlive the source). Null when it cannot be made.
zip_source_t* source_reading_handle(int handle);

// Copies the whole of a source (an archive libzip built in memory) to an open handle.
// True when every byte was written.
bool copy_source_to_handle(zip_source_t* source, int handle);

}  // namespace unizip

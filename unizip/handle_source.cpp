// A read-only libzip source over a DOS handle (see handle_source.h). Reads go through
// platform::read and platform::lseek; the handle's position belongs to the source while it
// is open.
#include "handle_source.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dos_files.h"

namespace unizip {
namespace {

// Per-source state, allocated in source_reading_handle and owned by the libzip source until
// ZIP_SOURCE_FREE deletes it.
struct HandleSource {
  int handle;
  // Fixed at creation from filelength; STAT and SEEK bounds use it.
  zip_int64_t size = 0;
  zip_int64_t position = 0;
  // Holds the last failure, which libzip fetches through ZIP_SOURCE_ERROR.
  zip_error_t error;
};

// Records the libzip code with the DOS error as its system part and returns -1, the failure value
// the callback reports.
zip_int64_t fail(HandleSource& s, int code) {
  zip_error_set(&s.error, code, platform::dos_errno());
  return -1;
}

zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  HandleSource& s = *static_cast<HandleSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      s.position = 0;
      // Rewinds both the handle and the tracked position, so each open reads from the start.
      return platform::lseek(s.handle, 0, SEEK_SET) == 0 ? 0 : fail(s, ZIP_ER_SEEK);
    case ZIP_SOURCE_READ: {
      // platform::read takes an unsigned count and returns int, so one call asks for at most
      // INT_MAX bytes; a return of 0 tells libzip the data has ended.
      zip_uint64_t want = length > INT_MAX ? INT_MAX : length;
      int got = platform::read(s.handle, data, static_cast<unsigned>(want));
      if (got < 0) return fail(s, ZIP_ER_READ);
      s.position += got;
      return got;
    }
    // The handle stays the caller's, so closing leaves it open.
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(s.size);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
      // Turns the seek request into an absolute offset within 0..size; a bad request sets s.error
      // and yields a negative value.
      zip_int64_t to = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(s.position), static_cast<zip_uint64_t>(s.size),
                                                       data, length, &s.error);
      if (to < 0) return -1;
      // lseek takes a long, so a larger offset cannot be reached.
      if (to > LONG_MAX || platform::lseek(s.handle, static_cast<long>(to), SEEK_SET) != to) return fail(s, ZIP_ER_SEEK);
      s.position = to;
      return 0;
    }
    case ZIP_SOURCE_TELL: return s.position;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s.error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&s.error);
      delete &s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default: return fail(s, ZIP_ER_OPNOTSUPP);
  }
}

}  // namespace

zip_source_t* source_reading_handle(int handle) {
  long size = platform::filelength(handle);
  if (size < 0) return nullptr;
  auto state = std::make_unique<HandleSource>();
  state->handle = handle;
  state->size = size;
  zip_error_init(&state->error);
  zip_error_t error;
  zip_error_init(&error);
  // Until the source exists, state stays owned by the unique_ptr and is deleted on the failure
  // path.
  zip_source_t* source = zip_source_function_create(callback, state.get(), &error);
  zip_error_fini(&error);
  if (!source) {
    // The unique_ptr deletes the struct but does not finish its zip_error_t.
    zip_error_fini(&state->error);
    return nullptr;
  }
  state.release();  // freed by ZIP_SOURCE_FREE
  return source;
}

bool copy_source_to_handle(zip_source_t* source, int handle) {
  if (zip_source_open(source) != 0) return false;
  std::vector<char> buffer(256 * 1024);
  bool ok = true;
  for (;;) {
    zip_int64_t got = zip_source_read(source, buffer.data(), buffer.size());
    // A negative count is a read failure and zero is the end; both stop the loop.
    if (got < 0) ok = false;
    if (got <= 0) break;
    // A short write counts as failure.
    if (platform::write(handle, buffer.data(), static_cast<unsigned>(got)) != got) {
      ok = false;
      break;
    }
  }
  // Runs on every path after a successful open, so the source is not left open.
  zip_source_close(source);
  return ok;
}

}  // namespace unizip

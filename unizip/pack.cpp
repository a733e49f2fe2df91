// The source is read under SH_DENYWR, so no one changes it halfway through. The archive is
// written by libzip into a temporary file beside the target and only then renamed over it.
// The entry name is stored byte for byte as the file is named on disk (code page 866 for
// Cyrillic names), without the UTF-8 flag, as DOS archivers store names.
#include "pack.h"

#include <unistd.h>

#include <cstdio>

#include "dos_results.h"
#include "entry_names.h"
#include "owned_handles.h"
#include "staged_file.h"
#include "unizip/unizip.h"

namespace unizip {
namespace {

// zlib's level 6, the customary balance of size and speed (libzip's own default is 9).
constexpr zip_uint32_t kDeflateLevel = 6;
constexpr size_t kSourceBuffer = 256 * 1024;

// The directory part of a canonical DOS path, with its "\" ("C:\MAIL\A.FIL" -> "C:\MAIL\").
std::string directory_of(const std::string& canonical) {
  return canonical.substr(0, canonical.find_last_of('\\') + 1);
}

// A libzip source reading the open source file. The stream works on a duplicate of the
// handle, so libzip may close it while the layer still owns the original (and its share
// mode). Null when it cannot be made.
zip_source_t* source_of_handle(int handle) {
  int duplicate = ::dup(handle);
  if (duplicate < 0) return nullptr;
  std::FILE* stream = ::fdopen(duplicate, "rb");
  if (!stream) {
    ::close(duplicate);
    return nullptr;
  }
  std::setvbuf(stream, nullptr, _IOFBF, kSourceBuffer);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  zip_error_fini(&error);
  if (!source) {
    std::fclose(stream);
    return nullptr;
  }
  return source;
}

}  // namespace

int pack(const PackCommand& command) {
  platform::ResolvedPath source = platform::resolve_dos_path(command.source);
  if (source.error) return UNIZIP_E_NOPATH;
  if (!source.exists || source.is_directory) return UNIZIP_E_NOFILE;
  platform::ResolvedPath archive = platform::resolve_dos_path(command.archive);
  if (archive.error) return UNIZIP_E_NOPATH;
  if (archive.is_directory) return UNIZIP_E_ACCESS;

  DosHandle input(platform::sopen(command.source.c_str(), O_RDONLY, SH_DENYWR));
  if (!input.valid()) return result_from_dos_error(platform::dos_errno(), UNIZIP_E_NOFILE);

  StagedFile staged;
  if (int created = staged.create(directory_of(archive.dos)); created != UNIZIP_OK) return created;
  // libzip replaces the empty staged file with the finished archive on zip_close.
  if (int closed = staged.close(); closed != UNIZIP_OK) return closed;

  int error = 0;
  ZipArchive zip(zip_open(staged.host_path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!zip) return UNIZIP_E_WRITE;
  zip_source_t* data = source_of_handle(input.get());
  if (!data) return UNIZIP_E_WRITE;
  std::string name(last_component(source.dos));
  zip_int64_t index = zip_file_add(zip.get(), name.c_str(), data, ZIP_FL_ENC_CP437);
  if (index < 0) {
    zip_source_free(data);
    return UNIZIP_E_WRITE;
  }
  if (zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) != 0)
    return UNIZIP_E_WRITE;
  if (zip_close(zip.get()) != 0) return UNIZIP_E_WRITE;
  zip.release();  // zip_close has freed it
  // The source may be the archive itself: let go of it before the archive replaces it.
  input.close();
  return staged.commit(command.archive, true);
}

}  // namespace unizip

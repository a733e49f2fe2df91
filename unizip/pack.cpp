// The source is read under SH_DENYWR, so no one changes it halfway through. libzip reads it
// and builds the archive through the layer's handles (handle_source.h); the archive goes
// into a temporary file beside the target, opened SH_DENYRW, and only then over the target.
// The entry name is stored byte for byte as the file is named on disk (code page 866 for
// Cyrillic names), without the UTF-8 flag, as DOS archivers store names (name_flag.h).
#include "pack.h"

#include <memory>

#include "dos_results.h"
#include "entry_names.h"
#include "handle_source.h"
#include "name_flag.h"
#include "owned_handles.h"
#include "staged_file.h"
#include "unizip/unizip.h"

namespace unizip {
namespace {

// zlib's level 6, the customary balance of size and speed (libzip's own default is 9).
constexpr zip_uint32_t kDeflateLevel = 6;

// The directory part of a canonical DOS path, with its "\" ("C:\MAIL\A.FIL" -> "C:\MAIL\").
std::string directory_of(const std::string& canonical) {
  return canonical.substr(0, canonical.find_last_of('\\') + 1);
}

// Frees a libzip source this code keeps a reference to.
struct SourceRelease {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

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

  // libzip builds the archive in memory and the layer writes it into the staged file, so no
  // file is opened around the layer and its share modes.
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceRelease> memory(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!memory) return UNIZIP_E_WRITE;
  zip_source_keep(memory.get());  // zip_close would free it otherwise
  ZipArchive zip(zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error));
  zip_error_fini(&error);
  if (!zip) return UNIZIP_E_WRITE;
  zip_source_t* data = source_reading_handle(input.get());
  if (!data) return UNIZIP_E_WRITE;
  std::string name(last_component(source.dos));
  zip_int64_t index = zip_file_add(zip.get(), name.c_str(), data, ZIP_FL_ENC_CP437);
  // libzip refuses a name it takes for UTF-8 as code page 437: it goes in as UTF-8, and the flag
  // that sets comes off again once the archive is written.
  const bool flag_to_clear = index < 0;
  if (flag_to_clear) index = zip_file_add(zip.get(), name.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(data);
    return UNIZIP_E_WRITE;
  }
  if (zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) != 0)
    return UNIZIP_E_WRITE;
  if (zip_close(zip.get()) != 0) return UNIZIP_E_WRITE;
  zip.release();  // zip_close has freed it
  if (!copy_source_to_handle(memory.get(), staged.handle())) return UNIZIP_E_WRITE;
  if (flag_to_clear && !clear_utf8_name_flag(staged.handle())) return UNIZIP_E_WRITE;
  // The source may be the archive itself: let go of it before the archive replaces it.
  input.close();
  return staged.commit(command.archive, true);
}

}  // namespace unizip

// The archive comes from another workstation through the post office, so its entry names are
// not trusted: only an entry whose name is a bare file name is written, and only inside the
// destination directory. An entry is found by its name, or else by the DOS short form of its
// name (archives made of files with longer names), and then written under that short form.
// The data is checked against the entry's size and CRC before the file is renamed into
// place; a damaged entry leaves nothing behind. The bytes are counted as they are written:
// no more than the entry declares is ever written (a small archive can claim a small size
// and inflate to gigabytes), and none beyond the caller's bound.
#include "unpack.h"

#include <optional>
#include <vector>

#include "dos_results.h"
#include "entry_names.h"
#include "handle_source.h"
#include "owned_handles.h"
#include "staged_file.h"
#include "unizip/unizip.h"

namespace unizip {
namespace {

constexpr size_t kCopyBuffer = 1024 * 1024;

// Opens the archive read-only for libzip, which reads it through the layer's handle (and so
// under the share mode the handle was opened with).
ZipArchive open_archive(int handle) {
  if (platform::filelength(handle) <= 0) return nullptr;  // libzip would take it for an empty archive
  zip_source_t* source = source_reading_handle(handle);
  if (!source) return nullptr;
  zip_error_t error;
  zip_error_init(&error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (!zip) zip_source_free(source);
  return ZipArchive(zip);
}

struct Match {
  zip_uint64_t index;
  bool by_short_name;
};

// The first entry whose name equals `name` without regard to case; failing that, the first
// whose DOS short form does (an entry stored under a name longer than 8 + 3 characters).
std::optional<Match> find_entry(zip_t* zip, const std::string& name) {
  zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entry = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (entry && dos_names_equal(entry, name)) return Match{static_cast<zip_uint64_t>(i), false};
  }
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entry = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (entry && is_bare_name(entry) && dos_names_equal(dos_short_name(entry), name))
      return Match{static_cast<zip_uint64_t>(i), true};
  }
  return std::nullopt;
}

bool write_all(int handle, const char* data, size_t size) {
  while (size > 0) {
    int written = platform::write(handle, data, static_cast<unsigned>(size));
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Copies the entry's data into the staged file, checking its length and CRC, and stopping
// at the first byte beyond the declared size or the bound.
int extract_to(zip_t* zip, zip_uint64_t index, const zip_stat_t& stat, std::optional<uint64_t> most_bytes,
               StagedFile& staged) {
  ZipEntryReader entry(zip_fopen_index(zip, index, 0));
  if (!entry) return UNIZIP_E_BADZIP;
  std::vector<char> buffer(kCopyBuffer);
  zip_uint64_t total = 0;
  for (;;) {
    zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (got < 0) return UNIZIP_E_BADZIP;  // unreadable data or a CRC that does not match
    if (got == 0) break;
    const zip_uint64_t after = total + static_cast<zip_uint64_t>(got);
    if (most_bytes && after > *most_bytes) return UNIZIP_E_TOOBIG;
    if ((stat.valid & ZIP_STAT_SIZE) && after > stat.size) return UNIZIP_E_BADZIP;
    if (!write_all(staged.handle(), buffer.data(), static_cast<size_t>(got))) return UNIZIP_E_WRITE;
    total += static_cast<zip_uint64_t>(got);
  }
  if ((stat.valid & ZIP_STAT_SIZE) && total != stat.size) return UNIZIP_E_BADZIP;
  if (zip_fclose(entry.release()) != 0) return UNIZIP_E_BADZIP;
  if (stat.valid & ZIP_STAT_MTIME) {
    // The entry's date, as DOS unpackers keep it (the archive holds it in DOS form already).
    platform::WORD date = 0, time = 0;
    platform::dos_pack_time(stat.mtime, &date, &time);
    struct platform::ftime when {};
    when.ft_tsec = time & 0x1F;
    when.ft_min = (time >> 5) & 0x3F;
    when.ft_hour = (time >> 11) & 0x1F;
    when.ft_day = date & 0x1F;
    when.ft_month = (date >> 5) & 0x0F;
    when.ft_year = (date >> 9) & 0x7F;
    platform::setftime(staged.handle(), &when);
  }
  return UNIZIP_OK;
}

}  // namespace

int unpack(const UnpackCommand& command) {
  if (!is_bare_name(command.entry)) return UNIZIP_E_UNSAFE;
  platform::ResolvedPath destination = platform::resolve_dos_path(command.destination);
  if (destination.error || !destination.exists || !destination.is_directory) return UNIZIP_E_NOPATH;

  DosHandle input(platform::sopen(command.archive.c_str(), O_RDONLY, SH_DENYWR));
  if (!input.valid()) return result_from_dos_error(platform::dos_errno(), UNIZIP_E_NOFILE);
  ZipArchive zip = open_archive(input.get());
  if (!zip) return UNIZIP_E_BADZIP;

  std::optional<Match> match = find_entry(zip.get(), command.entry);
  if (!match) return UNIZIP_E_NOENTRY;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip.get(), match->index, ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
    return UNIZIP_E_BADZIP;
  // The name written is the entry's own; it matched a bare name, and is checked once more
  // here because it, not the command, decides where the file goes.
  if (!is_bare_name(stat.name)) return UNIZIP_E_UNSAFE;
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) return UNIZIP_E_BADZIP;
  if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
    return UNIZIP_E_BADZIP;
  if (command.most_bytes && (stat.valid & ZIP_STAT_SIZE) && stat.size > *command.most_bytes) return UNIZIP_E_TOOBIG;

  StagedFile staged;
  if (int created = staged.create(destination.dos); created != UNIZIP_OK) return created;
  if (int extracted = extract_to(zip.get(), match->index, stat, command.most_bytes, staged); extracted != UNIZIP_OK) return extracted;
  // A long name takes its short form, as a DOS unpacker writes it.
  std::string target =
      join_dos_path(destination.dos, match->by_short_name ? dos_short_name(stat.name) : std::string(stat.name));
  zip.reset();
  input.close();
  return staged.commit(target, command.overwrite);
}

}  // namespace unizip

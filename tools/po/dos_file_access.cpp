/*
 * Wraps the platform's DOS file services in whole-file and positioned operations that throw
 * ToolError with a readable reason. DosHandle owns each handle and closes it when destroyed or
 * replaced. OpenForUpdate, ReadAll and WriteAt share one handle: open it denying other writers,
 * read from the start, then overwrite at an offset. Every message is built by Failure, which reads
 * the DOS error left by the failing call, so no other DOS call may run between the failure and
 * Failure.
 */
#include "tools/po/dos_file_access.h"

#include <fcntl.h>

#include "platform/clock.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"

namespace po {
namespace {

// "cannot read /srv/post/freg.dbf: access denied or in use by another program (DOS error 5)".
std::string Failure(const std::string& what, const std::string& dos_path) {
  // Reads the DOS error of the most recent call. Callers must reach here straight from the failing
  // call, or the code and reason would describe some other call.
  const int error = platform::dos_errno();
  const std::string reason = error == DOS_ENOFILE   ? "no such file"
                             : error == DOS_ENOPATH ? "no such directory"
                             : error == DOS_EACCES  ? "access denied or in use by another program"
                                                    : "failed";
  // Any error code other than the three named gets the reason "failed" but still shows its number.
  return what + " " + NameForMessages(dos_path) + ": " + reason + " (DOS error " + std::to_string(error) + ")";
}

// Loops because one write may take fewer bytes than asked. A return of zero or less throws, so a
// disk that accepts nothing ends the loop instead of spinning. Empty bytes write nothing.
void WriteAll(int handle, const std::string& bytes, const std::string& dos_path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const int n = platform::write(handle, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
    if (n <= 0) throw ToolError(Failure("cannot write", dos_path));
    done += static_cast<size_t>(n);
  }
}

// Ten attempts with a wait after each of the first nine, so about nine seconds pass before the
// last failure throws.
constexpr int kOpenAttempts = 10;
constexpr unsigned kOpenRetryWaitMs = 1000;

}  // namespace

// -1 means no handle. A moved-from DosHandle holds -1, so a handle is never closed twice.
DosHandle::~DosHandle() {
  if (handle_ >= 0) platform::close(handle_);
}

// Without the self-move check, the handle would be closed and then set to -1 through other, losing
// the file.
DosHandle& DosHandle::operator=(DosHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) platform::close(handle_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

DosHandle OpenForUpdate(const std::string& dos_path) {
  for (int attempt = 1;; ++attempt) {
    // SH_DENYWR lets readers elsewhere keep the file open but makes another writer's open fail.
    DosHandle file(platform::sopen(dos_path.c_str(), O_RDWR, SH_DENYWR));
    if (file.get() >= 0) return file;
    // Only a sharing conflict passes; a file this user may not write stays so.
    const int error = platform::dos_errno();
    // Mode 2 checks write permission. EACCES on a file that is writable means another program
    // holds it, so only that case retries; a read-only file fails on the first attempt.
    const bool in_use = error == DOS_EACCES && platform::access(dos_path.c_str(), 2) == 0;
    if (!in_use || attempt == kOpenAttempts) {
      // access() may replace the DOS error, so the code from sopen is restored before Failure
      // reads it.
      platform::set_dos_errno(error);
      throw ToolError(Failure("cannot open for writing", dos_path));
    }
    platform::sleep_ms(kOpenRetryWaitMs);
  }
}

std::string ReadAll(const DosHandle& file, const std::string& dos_path) {
  // Seeks to the start first, so the whole file is returned whatever position an earlier WriteAt
  // left.
  if (platform::lseek(file.get(), 0, SEEK_SET) != 0) throw ToolError(Failure("cannot read", dos_path));
  std::string bytes;
  // Reads in 64 KiB pieces until read returns 0 at end of file; a negative return throws.
  char buffer[65536];
  for (;;) {
    const int n = platform::read(file.get(), buffer, sizeof buffer);
    if (n < 0) throw ToolError(Failure("cannot read", dos_path));
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

void WriteAt(const DosHandle& file, long offset, const std::string& bytes, const std::string& dos_path) {
  // A seek that lands elsewhere, or fails with -1, throws before any byte is written.
  if (platform::lseek(file.get(), offset, SEEK_SET) != offset) throw ToolError(Failure("cannot seek in", dos_path));
  WriteAll(file.get(), bytes, dos_path);
}

bool DosExists(const std::string& dos_path) { return platform::access(dos_path.c_str(), 0) == 0; }

std::string ReadDosFile(const std::string& dos_path) {
  // SH_DENYNONE, so workstations holding the file open for writing do not block the read.
  DosHandle file(platform::sopen(dos_path.c_str(), O_RDONLY, SH_DENYNONE));
  if (file.get() < 0) throw ToolError(Failure("cannot read", dos_path));
  return ReadAll(file, dos_path);
}

void CreateDosFile(const std::string& dos_path, const std::string& bytes) {
  // O_EXCL makes an existing file an error; SH_DENYRW keeps other programs out until the handle
  // closes when this function returns.
  DosHandle file(platform::sopen(dos_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, SH_DENYRW));
  if (file.get() < 0) throw ToolError(Failure("cannot create", dos_path));
  WriteAll(file.get(), bytes, dos_path);
}

void EnsureDosFile(const std::string& dos_path) {
  // If another program creates the file between the check and the create, O_EXCL makes
  // CreateDosFile throw.
  if (!DosExists(dos_path)) CreateDosFile(dos_path, "");
}

void CreateDosTextFile(const std::string& dos_path, const std::string& text) {
  // Checked by hand because opening with "wt" would truncate an existing file. No DOS call failed
  // here, so the message has no error code.
  if (DosExists(dos_path)) throw ToolError(dos_path + " exists already");
  platform::DosFile* file = platform::_fsopen(dos_path.c_str(), "wt", SH_DENYRW);
  if (file == nullptr) throw ToolError(Failure("cannot create", dos_path));
  const size_t written = platform::fwrite(text.data(), 1, text.size(), file);
  // fclose runs even after a short write, so the stream is always closed. Either failure is
  // reported as "cannot write".
  if (platform::fclose(file) != 0 || written != text.size()) throw ToolError(Failure("cannot write", dos_path));
}

void EnsureDosDirectory(const std::string& dos_path) {
  // A path that exists as a plain file falls through to mkdir, which fails and throws.
  const platform::ResolvedPath resolved = platform::resolve_dos_path(dos_path);
  if (resolved.exists && resolved.is_directory) return;
  if (platform::mkdir(dos_path.c_str()) != 0) throw ToolError(Failure("cannot create directory", dos_path));
}

std::vector<std::string> ListDosFiles(const std::string& dos_dir, const std::string& pattern) {
  std::vector<std::string> names;
  platform::ffblk block{};
  // If findfirst finds nothing, or the directory is missing, the list is empty rather than an
  // error.
  const std::string search = dos_dir + "\\" + pattern;
  for (int found = platform::findfirst(search.c_str(), &block, FA_NORMAL); found == 0;
       found = platform::findnext(&block)) {
    names.emplace_back(block.ff_name);
  }
  return names;
}

std::string NameForMessages(const std::string& dos_path) {
  const platform::ResolvedPath resolved = platform::resolve_dos_path(dos_path);
  return resolved.host.empty() ? dos_path : resolved.host;
}

std::string HostPathOf(const std::string& dos_path) {
  std::string host;
  if (platform::dos_to_host(dos_path, host) != 0) throw ToolError(Failure("cannot find", dos_path));
  return host;
}

}  // namespace po

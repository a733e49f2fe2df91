/*
 * Delivers messages into a Maildir at most once per key. Each file name carries the marker
 * ".ulmex_KEY.", so Has can find an earlier delivery by scanning new and cur. DeliverOnce holds an
 * exclusive flock on tmp/ulmex.lock around both the check and the delivery, so two deliverers of
 * the same key do not both write. Deliver writes into tmp, fsyncs the file, hard-links it into
 * new, unlinks the tmp name and fsyncs the directories. MaildirKey turns any text into a
 * 16-hex-digit key for the marker.
 */
#include "tools/cli/internet/maildir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace cli::internet {
namespace {

// The dots on both sides keep key "abc" from matching inside a longer key such as "xabcx".
std::string Marker(const std::string& key) { return ".ulmex_" + key + "."; }

void MakeDirectory(const std::string& path) {
  // An existing path is accepted here and then checked below to be a directory.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) throw std::runtime_error("not a directory: " + path);
}

bool SyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool DirectoryHolds(const std::string& dir, const std::string& marker) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  // The marker may appear anywhere in a file name; the first match ends the scan.
  while (dirent* entry = ::readdir(listing))
    if (std::strstr(entry->d_name, marker.c_str()) != nullptr) {
      found = true;
      break;
    }
  ::closedir(listing);
  return found;
}

std::string HostName() {
  char name[256] = {};
  // One byte is held back and the buffer starts zeroed, so the name always ends in NUL even when
  // it is cut short.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string safe;
  // "/" and ":" have meanings in Maildir names.
  for (const char* c = name; *c != '\0'; ++c) safe += *c == '/' ? "\\057" : *c == ':' ? "\\072" : std::string(1, *c);
  return safe;
}

}  // namespace

std::string MaildirKey(const std::string& text) {
  // The 64-bit FNV-1a offset basis and prime, so the same text gives the same key in every run.
  uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  char hex[17];
  // Always exactly 16 lower-case hex digits, zero-padded.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

Maildir::Maildir(const std::string& path) : path_(path) {
  MakeDirectory(path_);
  // Deliver needs tmp and new, and Has scans new and cur.
  for (const char* sub : {"tmp", "new", "cur"}) MakeDirectory(path_ + "/" + sub);
}

bool Maildir::Has(const std::string& key) const {
  const std::string marker = Marker(key);
  return DirectoryHolds(path_ + "/new", marker) || DirectoryHolds(path_ + "/cur", marker);
}

std::string Maildir::DeliverOnce(const std::string& key, const std::function<bool(int, std::string&)>& write,
                                 bool& already) {
  const std::string lock_path = path_ + "/tmp/ulmex.lock";
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return "cannot create " + lock_path + ": " + std::strerror(errno);
  // flock is retried when a signal interrupts it; any other failure carries on without the lock.
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  // The check runs under the lock, so a concurrent DeliverOnce for the same key sees this delivery
  // once it has finished.
  already = Has(key);
  const std::string error = already ? std::string() : Deliver(key, write);
  ::close(lock);  // the lock is released with the descriptor
  return error;
}

std::string Maildir::Deliver(const std::string& key, const std::function<bool(int, std::string&)>& write) {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  // Seconds, microseconds and the process id keep names distinct, as in
  // "100.M42P7.ulmex_KEY.host".
  const std::string name = std::to_string(now.tv_sec) + ".M" + std::to_string(now.tv_usec) + "P" +
                           std::to_string(::getpid()) + Marker(key) + HostName();
  const std::string temporary = path_ + "/tmp/" + name;
  const std::string delivered = path_ + "/new/" + name;
  // O_EXCL refuses to reuse an existing tmp name.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot create " + temporary + ": " + std::strerror(errno);
  std::string error;
  bool written = write(fd, error);
  // The fsync comes before the link, so a message that appears in new is already on disk.
  if (written && ::fsync(fd) != 0) written = false, error = "cannot write " + temporary + ": " + std::strerror(errno);
  // close always runs, but its error counts only when writing had succeeded.
  if (::close(fd) != 0 && written) written = false, error = "cannot write " + temporary + ": " + std::strerror(errno);
  if (!written) {
    ::unlink(temporary.c_str());
    return error.empty() ? "cannot write " + temporary : error;
  }
  // A link never replaces a file; the name in tmp is deleted once the message is in new.
  if (::link(temporary.c_str(), delivered.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    return "cannot deliver into " + path_ + "/new: " + reason;
  }
  ::unlink(temporary.c_str());
  // Only a failed flush of new is reported; tmp merely lost a name.
  if (!SyncDirectory(path_ + "/new")) return "cannot flush " + path_ + "/new to the disk";
  SyncDirectory(path_ + "/tmp");
  return {};
}

}  // namespace cli::internet

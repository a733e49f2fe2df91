// Profile files as parsed text (see profile_cache.h). A program asks for its settings one
// key at a time, dozens of times per call of the library: each ask costs one stat, and the
// file is read and parsed once per change.
#include "profile/profile_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "profile/profile_file.h"

namespace platform::profile {
namespace {

constexpr size_t kMaxFiles = 64;  // beyond this the cache starts afresh
// A file written this shortly before it was read may be written again within the same tick
// of the file system's clock, leaving its times as they were: it is read again next time.
constexpr long long kTickNs = 100'000'000;

long long ns_of(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool recently_changed(const struct stat& st) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return ns_of(now) - ns_of(st.st_mtim) < kTickNs || ns_of(now) - ns_of(st.st_ctim) < kTickNs;
}

bool same_file_state(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct Parsed {
  struct stat state {};  // the file as it was before it was read
  bool settled = false;  // not changed just before it was read
  std::shared_ptr<const ProfileText> text;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, Parsed> files;
};

Cache& cache() {
  static Cache* c = new Cache;  // never destroyed: used by code running at exit
  return *c;
}

}  // namespace

std::shared_ptr<const ProfileText> cached_text(const std::string& host_path) {
  Cache& c = cache();
  std::lock_guard<std::mutex> guard(c.mutex);
  struct stat now {};
  if (::stat(host_path.c_str(), &now) != 0) {
    c.files.erase(host_path);
    return nullptr;
  }
  auto it = c.files.find(host_path);
  if (it != c.files.end() && it->second.settled && same_file_state(it->second.state, now)) return it->second.text;

  Parsed parsed;
  std::optional<std::string> bytes = read_file(host_path, &parsed.state);
  if (!bytes) {
    c.files.erase(host_path);
    return nullptr;
  }
  parsed.settled = !recently_changed(parsed.state);
  parsed.text = std::make_shared<const ProfileText>(*bytes);
  if (it == c.files.end() && c.files.size() >= kMaxFiles) c.files.clear();
  c.files[host_path] = parsed;
  return parsed.text;
}

}  // namespace platform::profile

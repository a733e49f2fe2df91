// FindWindow over the top-level windows of every process of the user, and requests to
// restore and activate another process's window.
//
// The registry is a directory private to the user: $XDG_RUNTIME_DIR/ulmex-windows, else
// /tmp/ulmex-<uid>/windows, mode 0700 and owned by the user (a directory that is not, or a
// symbolic link in its place, switches the registry off: FindWindow then sees this process
// only). Each process holding top-level windows keeps there:
//   <pid>.lock          write-locked (open-file-description lock) while the process lives;
//   <pid>.sock          a datagram socket for requests ("R <hwnd>": restore and activate);
//   <pid>-<hwnd>.win    one entry per top-level window: class name, a zero byte, the title,
//                       a zero byte and the process's machine root; replaced atomically
//                       (temporary file and rename) when the title changes.
// FindWindow sees the windows of processes of its own machine root (workstation) only: two
// workstations of one desktop user run side by side, each program finding its own peers.
// An entry without a machine root is seen by every workstation.
// A process that finds another's lock free knows that process is gone, whatever way it ended:
// every start and every search that meets such files removes them (temporary files of a cut-off
// write too), holding the dead process's lock meanwhile, so the registry holds live processes
// only. A new process takes its own lock first (waiting while somebody removes the files of a
// dead process of the same number), then removes entries left under its own number.
//
// Windows of other processes get handles 0x8000 | n in this process, so they never meet a
// local handle; the handle stays valid while the other process's entry exists.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>
#include <strings.h>

#include "platform/clock.h"
#include "platform/dos_paths.h"
#include "window/window_state.h"

namespace platform::win {
namespace {

constexpr int kLockAttempts = 200;  // a dead process's files take a moment to remove
constexpr uint64_t kLockPauseMs = 1;

struct RemoteWindow {
  pid_t pid;
  HWND hwnd;
};

struct Registry {
  std::mutex mutex;
  bool tried = false;
  std::string dir;  // empty: registry off
  int lock_fd = -1;
  int socket_fd = -1;
  std::vector<RemoteWindow> remotes;  // index n is handle 0x8000 | n
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// A directory of ours, made if needed; false when something else stands there.
bool own_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  return (st.st_mode & 0077) == 0;
}

std::string entry_name(pid_t pid, HWND hwnd) { return std::to_string(pid) + "-" + std::to_string(hwnd) + ".win"; }

std::string lock_path(const std::string& dir, pid_t pid) { return dir + "/" + std::to_string(pid) + ".lock"; }

bool lock_held(const std::string& dir, pid_t pid) {
  int fd = ::open(lock_path(dir, pid).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// Takes the lock of process `pid`'s lock file (made if missing) for this process: the open file
// when the lock was free and the file is still the one under that name, else -1. Whoever holds
// it owns the files of that number: the process itself while it lives, or one process that
// removes what a dead one left (a new process of the same number waits for it, see ready()).
int take_process_lock(const std::string& dir, pid_t pid) {
  const std::string path = lock_path(dir, pid);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  struct stat held {}, named {};
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0 || ::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The files of one process number found in the registry.
struct ProcessFiles {
  bool has_lock = false;
  std::vector<std::string> names;  // windows' entries and their temporary files
};

// Groups the registry's files by process number: "<pid>.lock", "<pid>.sock", "<pid>-<hwnd>.win"
// and the temporary ".<pid>-<hwnd>.win.tmp" of a write that was cut off.
std::map<pid_t, ProcessFiles> files_by_process(const std::string& dir) {
  std::map<pid_t, ProcessFiles> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  auto of = [&out](pid_t pid) -> ProcessFiles& { return out[pid]; };
  while (dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    const char* digits = name[0] == '.' ? name + 1 : name;
    unsigned long pid = 0;
    int used = 0;
    if (!std::isdigit(static_cast<unsigned char>(*digits)) || std::sscanf(digits, "%lu%n", &pid, &used) != 1 ||
        pid == 0)
      continue;
    std::string_view tail(digits + used);
    if (name[0] != '.' && tail == ".lock") {
      of(static_cast<pid_t>(pid)).has_lock = true;
    } else if (name[0] != '.' && tail == ".sock") {
      of(static_cast<pid_t>(pid));
    } else if (tail.size() > 1 && tail[0] == '-') {
      of(static_cast<pid_t>(pid)).names.emplace_back(name);
    }
  }
  ::closedir(d);
  return out;
}

void remove_files(const std::string& dir, pid_t pid, const ProcessFiles& files) {
  for (const std::string& name : files.names) ::unlink((dir + "/" + name).c_str());
  ::unlink((dir + "/" + std::to_string(pid) + ".sock").c_str());
}

// Removes what processes that are gone left behind, under their locks, so that a new process
// of the same number never loses its own files; entries of live processes stay.
void prune_dead_processes(const std::string& dir, pid_t self) {
  for (const auto& [pid, files] : files_by_process(dir)) {
    if (pid == self || (files.has_lock && lock_held(dir, pid))) continue;
    int fd = take_process_lock(dir, pid);
    if (fd < 0) continue;  // alive after all, or another process is removing them
    remove_files(dir, pid, files);
    ::unlink(lock_path(dir, pid).c_str());
    ::close(fd);
  }
}

// This process's files, at its end.
void remove_own_files(const std::string& dir, pid_t pid) {
  for (const auto& [p, files] : files_by_process(dir))
    if (p == pid) remove_files(dir, pid, files);
  ::unlink(lock_path(dir, pid).c_str());
}

// Sets up this process's lock and socket on first use. Called with the registry's mutex held.
bool ready(Registry& r) {
  if (r.tried) return !r.dir.empty();
  r.tried = true;
  std::string base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/' && own_directory(runtime)) {
    base = std::string(runtime) + "/ulmex-windows";
  } else {
    std::string tmp = "/tmp/ulmex-" + std::to_string(::getuid());
    if (!own_directory(tmp)) return false;
    base = tmp + "/windows";
  }
  if (!own_directory(base)) return false;
  pid_t pid = ::getpid();
  // The lock first: a process removing what a dead process of our number left holds it for
  // that while, and then removes the file, so the lock is taken again on a new one.
  int fd = -1;
  for (int attempt = 0; attempt < kLockAttempts && fd < 0; ++attempt) {
    fd = take_process_lock(base, pid);
    if (fd < 0) platform::sleep_ms(kLockPauseMs);
  }
  if (fd < 0) return false;
  // Entries of a dead process of our number, and of every other dead process: a start
  // leaves only live processes' files behind.
  for (const auto& [p, files] : files_by_process(base))
    if (p == pid) remove_files(base, pid, files);
  prune_dead_processes(base, pid);
  r.lock_fd = fd;
  std::string sock_path = base + "/" + std::to_string(pid) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (sock_path.size() < sizeof addr.sun_path) {
    std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
    int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      r.socket_fd = s;
    } else if (s >= 0) {
      ::close(s);
    }
  }
  r.dir = base;
  // A process that ends normally takes its files with it; one that is killed leaves them to
  // the next reader, who finds its lock free.
  std::atexit([] {
    Registry& reg = registry();
    std::lock_guard g(reg.mutex);
    if (!reg.dir.empty()) remove_own_files(reg.dir, ::getpid());
  });
  return true;
}

// The machine root this process belongs to, as one spelling (symbolic links resolved where
// the directory exists).
std::string workstation_key() {
  const std::string root = platform::machine_root();
  char resolved[PATH_MAX];
  return ::realpath(root.c_str(), resolved) ? std::string(resolved) : root;
}

void write_entry(const std::string& dir, HWND hwnd, const std::string& cls, const std::string& title) {
  std::string name = entry_name(::getpid(), hwnd);
  std::string tmp = dir + "/." + name + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  std::string content = cls;
  content += '\0';
  content += title;
  content += '\0';
  content += workstation_key();
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  if (ok)
    ::rename(tmp.c_str(), (dir + "/" + name).c_str());
  else
    ::unlink(tmp.c_str());
}

struct Entry {
  std::string cls, title;
  std::optional<std::string> workstation;  // absent in an entry written without one
};

std::optional<Entry> read_entry(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && content.size() < 65536) content.append(buf, static_cast<size_t>(n));
  ::close(fd);
  size_t zero = content.find('\0');
  if (zero == std::string::npos) return std::nullopt;
  Entry entry{content.substr(0, zero), content.substr(zero + 1), std::nullopt};
  if (size_t second = entry.title.find('\0'); second != std::string::npos) {
    entry.workstation = entry.title.substr(second + 1);
    entry.title.resize(second);
  }
  return entry;
}

// Entries of live processes, other than this one; entries of dead processes are removed.
template <typename Visit>
void for_each_remote_entry(Registry& r, Visit visit) {
  DIR* d = ::opendir(r.dir.c_str());
  if (!d) return;
  pid_t self = ::getpid();
  bool dead_seen = false;
  while (dirent* e = ::readdir(d)) {
    unsigned long pid = 0, hwnd = 0;
    char tail[8] = {};
    // A lock left free by a process without windows: its files go too.
    if (std::sscanf(e->d_name, "%lu.%4s", &pid, tail) == 2 && std::strcmp(tail, "lock") == 0) {
      if (static_cast<pid_t>(pid) != self && !lock_held(r.dir, static_cast<pid_t>(pid))) dead_seen = true;
      continue;
    }
    if (std::sscanf(e->d_name, "%lu-%lu.%3s", &pid, &hwnd, tail) != 3 || std::strcmp(tail, "win") != 0) continue;
    if (static_cast<pid_t>(pid) == self || hwnd == 0 || hwnd > kMaxLocalHandle) continue;
    if (!lock_held(r.dir, static_cast<pid_t>(pid))) {
      dead_seen = true;
      continue;
    }
    if (visit(static_cast<pid_t>(pid), static_cast<HWND>(hwnd), r.dir + "/" + e->d_name)) break;
  }
  ::closedir(d);
  if (dead_seen) prune_dead_processes(r.dir, self);
}

HWND proxy_for(Registry& r, pid_t pid, HWND hwnd) {
  for (size_t i = 0; i < r.remotes.size(); ++i)
    if (r.remotes[i].pid == pid && r.remotes[i].hwnd == hwnd) return static_cast<HWND>(kRemoteHandleBit | i);
  if (r.remotes.size() > kMaxLocalHandle) return 0;
  r.remotes.push_back(RemoteWindow{pid, hwnd});
  return static_cast<HWND>(kRemoteHandleBit | (r.remotes.size() - 1));
}

std::optional<RemoteWindow> remote_of(Registry& r, HWND h) {
  if (!(h & kRemoteHandleBit) || h > 0xFFFF) return std::nullopt;
  size_t i = h & ~kRemoteHandleBit;
  if (i >= r.remotes.size()) return std::nullopt;
  return r.remotes[i];
}

bool matches(const std::string& value, LPCSTR wanted) {
  return !wanted || strcasecmp(value.c_str(), wanted) == 0;
}

}  // namespace

void registry_add(HWND hwnd) {
  std::string cls, title;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w || w->parent) return;
    w->in_registry = true;
    cls = w->cls->name;
    title = w->text;
  }
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  if (ready(r)) write_entry(r.dir, hwnd, cls, title);
}

void registry_update(HWND hwnd) {
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w || !w->in_registry) return;
  }
  registry_add(hwnd);
}

void registry_remove(HWND hwnd) {
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w || !w->in_registry) return;
    w->in_registry = false;
  }
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  if (!r.dir.empty()) ::unlink((r.dir + "/" + entry_name(::getpid(), hwnd)).c_str());
}

int remote_request_fd() {
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  return r.socket_fd;
}

void handle_remote_requests() {
  int fd = remote_request_fd();
  if (fd < 0) return;
  char buf[64];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf - 1, 0)) > 0) {
    buf[n] = '\0';
    unsigned long hwnd = 0;
    if (std::sscanf(buf, "R %lu", &hwnd) != 1 || hwnd == 0 || hwnd > kMaxLocalHandle) continue;
    // Only top-level windows this process announced can be asked for.
    bool known;
    {
      auto l = lock();
      Window* w = find(static_cast<HWND>(hwnd));
      known = w && w->in_registry;
    }
    if (known) PostMessage(static_cast<HWND>(hwnd), kRemoteRestoreMessage, 0, 0);
  }
}

bool request_remote_restore(HWND hwnd, bool) {
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  auto remote = remote_of(r, hwnd);
  if (!remote || !ready(r)) return false;
  if (!lock_held(r.dir, remote->pid)) return false;
  std::string path = r.dir + "/" + std::to_string(remote->pid) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  std::string msg = "R " + std::to_string(remote->hwnd);
  bool sent = ::sendto(s, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ==
              static_cast<ssize_t>(msg.size());
  ::close(s);
  return sent;
}

std::string remote_window_text(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  auto remote = remote_of(r, hwnd);
  if (!remote || r.dir.empty()) return {};
  auto entry = read_entry(r.dir + "/" + entry_name(remote->pid, remote->hwnd));
  return entry ? entry->title : std::string();
}

HWND find_local_window(LPCSTR className, LPCSTR windowName) {
  auto l = lock();
  for (HWND h : state().top_level) {
    Window* w = find(h);
    if (!w || w->destroying) continue;
    if (IS_INTRESOURCE(className) && className) continue;
    if (!matches(w->cls->name, className) || !matches(w->text, windowName)) continue;
    return h;
  }
  return 0;
}

}  // namespace platform::win

namespace platform {
using namespace win;

bool is_remote_window(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  auto remote = remote_of(r, hwnd);
  if (!remote || r.dir.empty()) return false;
  if (::access((r.dir + "/" + entry_name(remote->pid, remote->hwnd)).c_str(), F_OK) != 0) return false;
  return lock_held(r.dir, remote->pid);
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  if (HWND local = find_local_window(className, windowName)) return local;
  if (className && IS_INTRESOURCE(className)) return 0;
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  if (!ready(r)) return 0;
  HWND found = 0;
  const std::string workstation = workstation_key();
  for_each_remote_entry(r, [&](pid_t pid, HWND hwnd, const std::string& path) {
    auto entry = read_entry(path);
    if (!entry || !matches(entry->cls, className) || !matches(entry->title, windowName)) return false;
    if (entry->workstation && *entry->workstation != workstation) return false;
    found = proxy_for(r, pid, hwnd);
    return found != 0;
  });
  return found;
}

}  // namespace platform

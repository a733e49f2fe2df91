// FindWindow over the top-level windows of every process of the user, and requests to
// restore and activate another process's window.
//
// The registry is a directory private to the user: $XDG_RUNTIME_DIR/ulmex-windows, else
// /tmp/ulmex-<uid>/windows, mode 0700 and owned by the user (a directory that is not, or a
// symbolic link in its place, switches the registry off: FindWindow then sees this process
// only). Each process holding top-level windows keeps there:
//   <pid>.lock          write-locked (open-file-description lock) while the process lives;
//   <pid>.sock          a datagram socket for requests ("R <hwnd>": restore and activate);
//   <pid>-<hwnd>.win    one entry per top-level window: class name, a zero byte, the title;
//                       replaced atomically (temporary file and rename) when the title changes.
// A reader that finds a process's lock free knows the process is gone, whatever way it ended,
// and removes its files. A new process first removes entries under its own pid, left by a dead
// process that had the same number.
//
// Windows of other processes get handles 0x8000 | n in this process, so they never meet a
// local handle; the handle stays valid while the other process's entry exists.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <strings.h>

#include "window/window_state.h"

namespace platform::win {
namespace {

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

bool lock_held(const std::string& dir, pid_t pid) {
  int fd = ::open((dir + "/" + std::to_string(pid) + ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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

void remove_process_files(const std::string& dir, pid_t pid, bool keep_lock) {
  std::string prefix = std::to_string(pid) + "-";
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name.rfind(prefix, 0) == 0) ::unlink((dir + "/" + name).c_str());
    }
    ::closedir(d);
  }
  if (!keep_lock) {
    ::unlink((dir + "/" + std::to_string(pid) + ".sock").c_str());
    ::unlink((dir + "/" + std::to_string(pid) + ".lock").c_str());
  }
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
  remove_process_files(base, pid, false);
  int fd = ::open((base + "/" + std::to_string(pid) + ".lock").c_str(),
                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    ::close(fd);
    return false;
  }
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
    if (!reg.dir.empty()) remove_process_files(reg.dir, ::getpid(), false);
  });
  return true;
}

void write_entry(const std::string& dir, HWND hwnd, const std::string& cls, const std::string& title) {
  std::string name = entry_name(::getpid(), hwnd);
  std::string tmp = dir + "/." + name + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  std::string content = cls;
  content += '\0';
  content += title;
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  if (ok)
    ::rename(tmp.c_str(), (dir + "/" + name).c_str());
  else
    ::unlink(tmp.c_str());
}

std::optional<std::pair<std::string, std::string>> read_entry(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && content.size() < 65536) content.append(buf, static_cast<size_t>(n));
  ::close(fd);
  size_t zero = content.find('\0');
  if (zero == std::string::npos) return std::nullopt;
  return std::make_pair(content.substr(0, zero), content.substr(zero + 1));
}

// Entries of live processes, other than this one; entries of dead processes are removed.
template <typename Visit>
void for_each_remote_entry(Registry& r, Visit visit) {
  DIR* d = ::opendir(r.dir.c_str());
  if (!d) return;
  pid_t self = ::getpid();
  std::vector<pid_t> dead;
  while (dirent* e = ::readdir(d)) {
    unsigned long pid = 0, hwnd = 0;
    char tail[8] = {};
    // A lock left free by a process without windows: its files go too.
    if (std::sscanf(e->d_name, "%lu.%4s", &pid, tail) == 2 && std::strcmp(tail, "lock") == 0) {
      if (static_cast<pid_t>(pid) != self && !lock_held(r.dir, static_cast<pid_t>(pid)))
        dead.push_back(static_cast<pid_t>(pid));
      continue;
    }
    if (std::sscanf(e->d_name, "%lu-%lu.%3s", &pid, &hwnd, tail) != 3 || std::strcmp(tail, "win") != 0) continue;
    if (static_cast<pid_t>(pid) == self || hwnd == 0 || hwnd > kMaxLocalHandle) continue;
    if (!lock_held(r.dir, static_cast<pid_t>(pid))) {
      dead.push_back(static_cast<pid_t>(pid));
      continue;
    }
    if (visit(static_cast<pid_t>(pid), static_cast<HWND>(hwnd), r.dir + "/" + e->d_name)) break;
  }
  ::closedir(d);
  for (pid_t pid : dead)
    if (!lock_held(r.dir, pid)) remove_process_files(r.dir, pid, false);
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
  return entry ? entry->second : std::string();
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
  for_each_remote_entry(r, [&](pid_t pid, HWND hwnd, const std::string& path) {
    auto entry = read_entry(path);
    if (!entry || !matches(entry->first, className) || !matches(entry->second, windowName)) return false;
    found = proxy_for(r, pid, hwnd);
    return found != 0;
  });
  return found;
}

}  // namespace platform

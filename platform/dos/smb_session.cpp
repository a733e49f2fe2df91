// The process's libsmbclient context, its credentials and its reports (smb_session.h).
// Contract: one context per process, created on first use and kept; a forked child starts
// its own (the parent's connections are not the child's to use); a call fails with errno set
// rather than fall back to guest access when the credentials file is refused; nothing of the
// credentials reaches a log or stderr.
#include "smb_session.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include <dirent.h>

#include "platform/dos_paths.h"

namespace platform::dos::smb {
namespace {

// A call that hears nothing from the server gives up after this long; the retrying open
// above the layer then reports the file as not reachable rather than wait for minutes.
constexpr int kDefaultTimeoutMs = 10000;

struct Credentials {
  std::string username, password, domain;
};

struct State {
  std::mutex mutex;
  SMBCCTX* ctx = nullptr;
  pid_t owner = 0;                // the process that created ctx
  std::string credentials_path;   // read by the authentication callback
  bool refused_reported = false;
  bool outage_reported = false;
  // A connection may have been made since the sockets were last looked at.
  bool sockets_unseen = true;
  std::set<std::string> servers_seen;
};

State& state() {
  static State* s = new State;  // never destroyed: files may be closed at exit
  return *s;
}

std::string credentials_path() { return machine_root() + "/smb-credentials"; }

// Reads "key=value" lines as mount.cifs does; unknown keys are skipped.
Credentials read_credentials(const std::string& path) {
  Credentials c;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    const size_t eq = line.find('=', start);
    if (eq == std::string::npos) continue;
    std::string key = line.substr(start, eq - start);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    const std::string value = line.substr(eq + 1);
    if (key == "username" || key == "user") {
      // "DOMAIN/user" or "DOMAIN\user" as mount.cifs takes it.
      const size_t cut = value.find_first_of("/\\");
      if (cut != std::string::npos) {
        c.domain = value.substr(0, cut);
        c.username = value.substr(cut + 1);
      } else {
        c.username = value;
      }
    } else if (key == "password" || key == "pass") {
      c.password = value;
    } else if (key == "domain" || key == "workgroup" || key == "dom") {
      c.domain = value;
    }
  }
  return c;
}

void copy_field(char* out, int size, const std::string& value) {
  if (size <= 0) return;
  const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
}

void authenticate(SMBCCTX*, const char*, const char*, char* workgroup, int workgroup_len, char* username,
                  int username_len, char* password, int password_len) {
  State& s = state();
  Credentials c;
  struct stat st {};
  if (!s.credentials_path.empty() && ::stat(s.credentials_path.c_str(), &st) == 0) {
    c = read_credentials(s.credentials_path);
  } else {
    c.username = "guest";
  }
  if (!c.domain.empty()) copy_field(workgroup, workgroup_len, c.domain);
  copy_field(username, username_len, c.username);
  copy_field(password, password_len, c.password);
  // The copy in this process's memory is freed as soon as libsmbclient took it.
  std::fill(c.password.begin(), c.password.end(), '\0');
}

// libsmbclient leaves its sockets open across exec: a program this process starts would keep
// the connection, and with it this process's open files on the server, after this process
// ended. Every socket of the process is closed on exec.
void close_sockets_on_exec() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  while (dirent* e = ::readdir(fds)) {
    const int fd = std::atoi(e->d_name);
    if (fd <= 2 || fd == ::dirfd(fds)) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  ::closedir(fds);
}

bool has_ticket_cache() {
  if (const char* name = std::getenv("KRB5CCNAME"); name && *name) return true;
  struct stat st {};
  return ::stat(("/tmp/krb5cc_" + std::to_string(::getuid())).c_str(), &st) == 0;
}

int timeout_ms() {
  if (const char* t = std::getenv("ULMEX_SMB_TIMEOUT_MS"); t && *t) {
    const long v = std::strtol(t, nullptr, 10);
    if (v >= 100 && v <= 600000) return static_cast<int>(v);
  }
  return kDefaultTimeoutMs;
}

SMBCCTX* create_context() {
  SMBCCTX* ctx = smbc_new_context();
  if (!ctx) return nullptr;
  // libsmbclient's own messages go to stderr, never into a program's output.
  smbc_setOptionDebugToStderr(ctx, 1);
  smbc_setDebug(ctx, 0);
  smbc_setFunctionAuthDataWithContext(ctx, authenticate);
  smbc_setTimeout(ctx, timeout_ms());
  // SMB2 and later: share access there is the DOS share mode, bit for bit.
  smbc_setOptionProtocols(ctx, "SMB2_02", "SMB3");
  if (has_ticket_cache()) {
    smbc_setOptionUseKerberos(ctx, 1);
    smbc_setOptionFallbackAfterKerberos(ctx, 1);
    smbc_setOptionUseCCache(ctx, 1);
  }
  if (!smbc_init_context(ctx)) {
    smbc_free_context(ctx, 1);
    return nullptr;
  }
  return ctx;
}

}  // namespace

Session::Session() : lock_(state().mutex) {
  State& s = state();
  if (s.ctx && s.owner != ::getpid()) s.ctx = nullptr;  // a forked child: the parent's context stays its
  const std::string path = credentials_path();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || (st.st_mode & (S_IRGRP | S_IROTH)))) {
    if (!s.refused_reported) {
      std::fprintf(stderr,
                   "platform: %s may be read by group or others; SMB drives are not reached until only its "
                   "owner may read it (chmod 600)\n",
                   path.c_str());
      s.refused_reported = true;
    }
    errno = EACCES;
    return;
  }
  s.refused_reported = false;
  s.credentials_path = path;
  if (!s.ctx) {
    s.ctx = create_context();
    s.owner = ::getpid();
    if (!s.ctx) {
      errno = ENOMEM;
      return;
    }
  }
  ctx_ = s.ctx;
}

void Session::note(bool failed, const std::string& url) {
  State& s = state();
  const int e = errno;  // the call's, kept for the caller
  const size_t authority_end = url.find('/', 6);
  if (s.servers_seen.insert(url.substr(0, authority_end)).second) s.sockets_unseen = true;
  if (s.sockets_unseen) {
    close_sockets_on_exec();
    s.sockets_unseen = false;
  }
  if (!failed) {
    s.outage_reported = false;
    errno = e;
    return;
  }
  if (is_connection_error(e)) s.sockets_unseen = true;  // the next call connects anew
  if (is_connection_error(e) && !s.outage_reported) {
    // The server and share only: a URL carries no credentials (drive_root_of refuses them).
    std::string where = url;
    const size_t host_end = where.find('/', 6);
    const size_t share_end = host_end == std::string::npos ? host_end : where.find('/', host_end + 1);
    if (share_end != std::string::npos) where.resize(share_end);
    std::fprintf(stderr, "platform: cannot reach %s: %s\n", where.c_str(), std::strerror(e));
    s.outage_reported = true;
  }
  errno = e;
}

std::string encoded(const std::string& url) {
  // "smb://" and the authority stay; libsmbclient decodes "%xx" in the rest and splits at "?".
  const size_t path_start = url.find('/', 6);
  if (path_start == std::string::npos) return url;
  std::string out = url.substr(0, path_start);
  for (size_t i = path_start; i < url.size(); ++i) {
    const char c = url[i];
    if (c == '%') {
      out += "%25";
    } else if (c == '?') {
      out += "%3F";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace platform::dos::smb

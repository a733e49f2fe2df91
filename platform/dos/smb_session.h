// Private to platform/dos: the process's one libsmbclient context for SMB drives.
//
// One context serves every SMB drive of the process; libsmbclient keeps one connection per
// server and share in it, reuses it, and connects again on the next call after the server
// restarted or the link dropped. Files opened over a connection that dropped stay dead: their
// next use fails. Calls are serialized by the session's lock (a context is not thread-safe).
//
// Credentials come from the machine root's file "smb-credentials" in the form mount.cifs
// reads ("username=", "password=", "domain=" lines). A file that group or others may read is
// refused: every SMB call then fails (EACCES) and one line on stderr says why. Without the
// file the server is asked as a guest; with a Kerberos ticket cache, Kerberos is tried first.
// Credentials are never logged or printed.
#pragma once

// libsmbclient's functions are the hidden ones of smb_client_library.cpp, which load the
// library on first use; the headers it includes come first, so they keep their visibility.
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <time.h>
#include <utime.h>
#pragma GCC visibility push(hidden)
#include <libsmbclient.h>
#pragma GCC visibility pop

#include "connection_errors.h"

#include <mutex>
#include <string>
#include <string_view>

namespace platform::dos::smb {

class __attribute__((visibility("hidden"))) Session {
 public:
  // Takes the session's lock and makes the context ready; ok() is false (errno set) when no
  // call may be made (the credentials file is refused, or libsmbclient cannot start).
  Session();
  bool ok() const { return ctx_ != nullptr; }
  SMBCCTX* ctx() const { return ctx_; }
  // Records the outcome of a call on `url`: a failure that says the server cannot be reached
  // is reported once on stderr until a call succeeds again; returns `result` with errno kept.
  template <typename T>
  T done(T result, bool failed, const std::string& url) {
    note(failed, url);
    return result;
  }

 private:
  void note(bool failed, const std::string& url);
  std::unique_lock<std::mutex> lock_;
  SMBCCTX* ctx_ = nullptr;
};

// The URL libsmbclient takes for a host path (its path part percent-encoded where
// libsmbclient would decode or split it).
std::string encoded(const std::string& url);

}  // namespace platform::dos::smb

// Host errno -> DOS error numbers of the run-time library, and the per-thread last error.
// Contract: every file function of the layer that fails leaves exactly one of these numbers
// in dos_errno(); this table is the only place where a host errno becomes a DOS number.
#include "platform/dos_errors.h"

#include "connection_errors.h"

#include <cerrno>

namespace platform {

namespace dos {

bool is_connection_error(int host_errno) {
  switch (host_errno) {
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case ENOTCONN:
    case EPIPE:
      return true;
    default:
      return false;
  }
}

}  // namespace dos

namespace {
thread_local int last_dos_error = DOS_EZERO;
}

int dos_error_from_errno(int host_errno) {
  switch (host_errno) {
    case 0: return DOS_EZERO;
    case ENOENT: return DOS_ENOFILE;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_ENOPATH;
    case EMFILE:
    case ENFILE: return DOS_EMFILE;
    // DOS knows no finer reasons: a read-only file, a directory opened as a file, a
    // directory that is not empty, a busy file or a sharing conflict all deny access.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return DOS_EACCES;
    case EBADF: return DOS_EBADF;
    case ENOMEM: return DOS_ENOMEM;
    case ENODEV:
    case ENXIO: return DOS_ENODEV;
    case EXDEV: return DOS_ENOTSAM;
    case E2BIG: return DOS_E2BIG;
    case ENOEXEC: return DOS_ENOEXEC;
    case EDOM: return DOS_EDOM;
    case ERANGE: return DOS_ERANGE;
    case EEXIST: return DOS_EEXIST;
    case EDEADLK: return DOS_EDEADLOCK;
    default:
      // A file server that cannot be reached: the drive is not there now.
      return dos::is_connection_error(host_errno) ? DOS_ENODEV : DOS_EINVAL;
  }
}

int dos_errno() { return last_dos_error; }

void set_dos_errno(int dos_error) { last_dos_error = dos_error; }

int set_dos_errno_from_errno(int host_errno) {
  last_dos_error = dos_error_from_errno(host_errno);
  return last_dos_error;
}

}  // namespace platform

/* DOS error numbers of the run-time library, as the file functions of the layer report them.
 *
 * The numbering is the Borland C run-time's errno (the one the library's debug log prints
 * with its texts): 2 file not found, 3 path not found, 4 too many open files, 5 access denied,
 * 6 bad handle, 8 not enough memory, 35 file already exists, ... Every failing file function
 * of the layer stores its number as the calling thread's last DOS error (dos_errno()), the way
 * the run-time's errno holds it; host errno values are turned into these numbers in one place,
 * dos_error_from_errno(). The constants carry a DOS_ prefix so they never meet the host's
 * <errno.h> macros of the same names. */
#pragma once

#include "platform/api.h"

enum {
  DOS_EZERO = 0,      /* no error */
  DOS_EINVFNC = 1,    /* invalid function number */
  DOS_ENOFILE = 2,    /* file not found */
  DOS_ENOPATH = 3,    /* path not found */
  DOS_EMFILE = 4,     /* too many open files */
  DOS_EACCES = 5,     /* access denied (also a sharing conflict) */
  DOS_EBADF = 6,      /* bad file handle */
  DOS_ECONTR = 7,     /* memory blocks destroyed */
  DOS_ENOMEM = 8,     /* not enough memory */
  DOS_EINVMEM = 9,    /* invalid memory block address */
  DOS_EINVENV = 10,   /* invalid environment */
  DOS_EINVFMT = 11,   /* invalid format */
  DOS_EINVACC = 12,   /* invalid access code */
  DOS_EINVDAT = 13,   /* invalid data */
  DOS_ENODEV = 15,    /* invalid drive specified */
  DOS_ECURDIR = 16,   /* attempt to remove the current directory */
  DOS_ENOTSAM = 17,   /* not same device */
  DOS_ENMFILE = 18,   /* no more files */
  DOS_EINVAL = 19,    /* invalid argument */
  DOS_E2BIG = 20,     /* argument list too long */
  DOS_ENOEXEC = 21,   /* exec format error */
  DOS_EXDEV = 22,     /* cross-device link */
  DOS_EDOM = 33,      /* math argument */
  DOS_ERANGE = 34,    /* result too large */
  DOS_EEXIST = 35,    /* file already exists */
  DOS_EDEADLOCK = 36  /* locking violation */
};

#ifdef __cplusplus
namespace platform {

/* The DOS error number for a host errno value (an unknown value gives DOS_EINVAL). */
PLATFORM_EXPORT int dos_error_from_errno(int host_errno);

/* The last DOS error of the calling thread, as the run-time's errno would hold it. */
PLATFORM_EXPORT int dos_errno();
PLATFORM_EXPORT void set_dos_errno(int dos_error);
/* Stores dos_error_from_errno(host_errno) as the last DOS error and returns it. */
PLATFORM_EXPORT int set_dos_errno_from_errno(int host_errno);

}  // namespace platform
#endif

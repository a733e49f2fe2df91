/* The archiver module "unizip": PKZIP-style command lines over the ZIP format.
 *
 * The mail library loads it with LoadLibrary("unizip") and binds its two functions by
 * ordinal (GetProcAddress(module, (LPCSTR)UNIZIP_ORDINAL_PACK)):
 *
 *   ordinal 5  pack:    "pkzip -S -j ARCHIVE FILE"
 *              writes a new ZIP archive at ARCHIVE holding FILE, deflated, under its own
 *              name without directory; an existing ARCHIVE is replaced. -S (take system and
 *              hidden files too) has nothing to exclude on this host.
 *   ordinal 4  unpack:  "pkunzip -o ARCHIVE DESTDIR FILE"
 *              writes the entry FILE of ARCHIVE into the directory DESTDIR under its own
 *              name; -o overwrites a file of that name (without -o an existing file makes
 *              the call fail). FILE is a bare name: a name with a drive, "\", "/" or ".."
 *              is refused, so nothing is ever written outside DESTDIR. Names are compared
 *              without regard to case; when no entry has the name FILE, an entry whose DOS
 *              short form (8 + 3 characters: LONGFILENAME.TXT -> LONGFILE.TXT) is FILE is
 *              taken and written under that short form.
 *              -mBYTES bounds what the entry may unpack to: an entry that declares, or
 *              turns out to hold, more than BYTES is refused (UNIZIP_E_TOOBIG). Whatever
 *              the bound, no entry is written beyond the size it declares (a damaged or
 *              hostile archive): the bytes are counted as they are written.
 *
 * Both take a 16-bit value (the callers pass 0; it is not used) and the command line, and
 * return UNIZIP_OK (0) when the file was written, else one of the UNIZIP_E* numbers. Words
 * are separated by blanks; a word holding blanks is put in double quotes ("C:\MY MAIL").
 * ARCHIVE, DESTDIR and FILE are DOS paths (platform/dos_paths.h).
 * Options are case-sensitive as PKZIP's are; an option not listed above is refused.
 * On failure nothing half-written is left: the output is built under a temporary name
 * beside its target and renamed into place only when complete. */
#pragma once

#include "platform/types.h"

#define UNIZIP_ORDINAL_UNPACK 4
#define UNIZIP_ORDINAL_PACK 5

/* Results. */
#define UNIZIP_OK 0
#define UNIZIP_E_COMMAND 1     /* command line not understood (program, option or word count) */
#define UNIZIP_E_NOFILE 2      /* the file to pack or the archive does not exist */
#define UNIZIP_E_NOPATH 3      /* a directory along a path, or the destination, does not exist */
#define UNIZIP_E_BADZIP 4      /* not a ZIP archive, damaged, or an entry that cannot be read */
#define UNIZIP_E_NOENTRY 5     /* no entry of that name in the archive */
#define UNIZIP_E_UNSAFE 6      /* the name to unpack holds a drive, a directory or ".." */
#define UNIZIP_E_EXISTS 7      /* the target exists and -o was not given */
#define UNIZIP_E_WRITE 8       /* the output could not be written or put in place */
#define UNIZIP_E_ACCESS 9      /* a file is in use by another program (sharing) or denied */
#define UNIZIP_E_TOOBIG 10     /* the entry unpacks to more than the -m bound */

/* The type of both exports: (ignored 16-bit value, command line) -> result. */
#ifdef __cplusplus
typedef platform::WORD (*UNIZIPPROC)(platform::WORD, platform::LPCSTR);
#else
typedef WORD (*UNIZIPPROC)(WORD, LPCSTR);
#endif

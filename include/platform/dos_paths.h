/* DOS drives and paths on the host.
 *
 * Machine root: the directory named by ULMEX_ROOT (default $XDG_DATA_HOME/ulmex, else
 * ~/.local/share/ulmex). Its file drives.ini maps drive letters to host directories:
 *
 *     [Drives]
 *     F = /srv/post          ; a relative value is taken relative to the machine root
 *
 * Section and keys are read without regard to case. A letter that is not listed is not
 * mapped, except C (default <root>/c, created when missing) and Z (the host's "/"). The
 * Windows directory is C:\WINDOWS (it holds WIN.INI), the system directory
 * C:\WINDOWS\SYSTEM; both are created when missing. The map is read when first needed and
 * read again when ULMEX_ROOT or drives.ini changes (reset_drive_map() forces it).
 *
 * DOS paths: "F:\POST\MAIL.BOX", "\POST" (current drive), "POST\X" and "F:X" (current
 * directory of the drive). "\" and "/" both separate; "." stays, ".." goes up but never
 * above the drive's root directory (such a path is not found, error 3). An existing file or
 * directory is found without regard to letter case (Latin, and Cyrillic by the rules of code
 * page 866), component by component; a name that does not exist keeps the case it was given
 * (a new file is created under it).
 * Names in DOS paths are in code page 866; the host keeps them in UTF-8. A host name takes
 * its DOS form in results (ResolvedPath::dos, host_to_dos, directory searches): code page
 * 866, where a character the code page lacks takes its common form (transliteration.h) or
 * "_", and such a DOS name reaches the host file. A host name that is not UTF-8 is its own
 * DOS name. ASCII names are the same on both sides.
 * Each process has a current drive (C at start) and a current directory per drive (its
 * root at start). Failures leave a DOS error number in dos_errno() (dos_errors.h). */
#pragma once

#include "platform/types.h"

/* GetDriveType results; 1 (and 0) mean the letter names no usable drive. */
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4

/* Buffer sizes for DOS paths. Names are not held to 8.3 here, so these are larger than the
 * run-time's historical values. */
#define MAXPATH 260
#define MAXDRIVE 3
#define MAXDIR 256
#define MAXFILE 256
#define MAXEXT 256

PLATFORM_BEGIN_DECLS
/* Copies "C:\WINDOWS" into buffer; returns its length, or the size needed (with the
 * terminating zero) when size is too small, in which case nothing is copied. */
PLATFORM_EXPORT UINT GetWindowsDirectory(LPSTR buffer, UINT size);
/* The same for "C:\WINDOWS\SYSTEM". */
PLATFORM_EXPORT UINT GetSystemDirectory(LPSTR buffer, UINT size);
/* drive: 0 = A, 1 = B, ... Returns 1 when the letter is not mapped or its host directory
 * does not exist, DRIVE_REMOTE for a directory on a network file system, else DRIVE_FIXED. */
PLATFORM_EXPORT UINT GetDriveType(int drive);
PLATFORM_END_DECLS

#ifdef __cplusplus
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/* The machine root directory (host path, no trailing "/"). */
PLATFORM_EXPORT std::string machine_root();
/* Host directory of a drive (0 = A), or nothing when the letter is not mapped. */
PLATFORM_EXPORT std::optional<std::string> drive_root(int drive);
/* Maps a drive (0 = A) to a host directory in the machine's drives.ini, for tools that are
 * given host directories; the map is read again. False when drives.ini cannot be written. */
PLATFORM_EXPORT bool map_drive(int drive, const std::string& host_dir);
/* Maps the last free letter from Y down to D to a host directory for this process only
 * (drives.ini stays as it is); the drive (0 = A), or -1 when no letter is free. */
PLATFORM_EXPORT int map_process_drive(const std::string& host_dir);
/* Gives back a drive that map_process_drive mapped. */
PLATFORM_EXPORT void unmap_process_drive(int drive);
/* The DOS path of an existing host file or directory: through the drive map, else through a
 * drive mapped for this process to its directory. Nothing when it cannot be reached. */
PLATFORM_EXPORT std::optional<std::string> reach_host_path(std::string_view host_path);
/* Forgets the drive map and the process's current drive and directories (tests). */
PLATFORM_EXPORT void reset_drive_map();

/* While one lives in the process, the drive map is taken as it was read when the first was
 * made: drives.ini is not looked at again for every path, as it is otherwise (a listing that
 * opens its files again for every envelope). map_drive and reset_drive_map still count. */
class PLATFORM_EXPORT DriveMapHold {
 public:
  DriveMapHold();
  ~DriveMapHold();
  DriveMapHold(const DriveMapHold&) = delete;
  DriveMapHold& operator=(const DriveMapHold&) = delete;
};

/* A DOS path resolved to the host. */
struct ResolvedPath {
  int error = 0;          /* 0, or DOS_ENOPATH when the drive or a directory is missing */
  bool exists = false;    /* the last component names an existing entry */
  bool is_directory = false;
  int drive = 0;          /* 0 = A */
  std::string root;       /* the drive's host directory */
  std::string host;       /* host path; for a missing last component, with its given case */
  std::string dos;        /* canonical DOS path "C:\DIR\NAME" with the names as found */
};

/* Resolves a DOS path. The directories along it must exist (else DOS_ENOPATH); the last
 * component may be missing (exists = false), so the result also serves to create it. A name
 * below the drive's directory that is a symbolic link is refused (DOS_EACCES, and one line on
 * stderr naming it): the files of a drive are plain files and directories; the drive's
 * directory itself may be a link. */
PLATFORM_EXPORT ResolvedPath resolve_dos_path(std::string_view dos_path);
/* Resolves a DOS path that must name an existing entry: 0 and host_path set, or
 * DOS_ENOFILE / DOS_ENOPATH (also stored in dos_errno()). */
PLATFORM_EXPORT int dos_to_host(std::string_view dos_path, std::string& host_path);
/* The DOS path of a host path through the drive map (the drive with the longest matching
 * root wins), or nothing when no drive holds it. */
PLATFORM_EXPORT std::optional<std::string> host_to_dos(std::string_view host_path);

/* Current drive, 0 = A. */
PLATFORM_EXPORT int getdisk();
/* Makes drive (0 = A) current when it is mapped; returns the number of drive letters (26). */
PLATFORM_EXPORT int setdisk(int drive);
/* Current directory of drive (0 = current drive, 1 = A, ...) without drive and leading "\"
 * ("" at the root) into directory (MAXDIR bytes). 0, or -1 for a drive that is not mapped. */
PLATFORM_EXPORT int getcurdir(int drive, char* directory);
/* "C:\DIR" of the current drive into buffer (buflen bytes; malloc'ed when buffer is null).
 * Null with DOS_ERANGE when it does not fit. */
PLATFORM_EXPORT char* getcwd(char* buffer, int buflen);
/* Changes the current directory of the drive the path names (not the current drive).
 * 0, or -1 with DOS_ENOPATH. */
PLATFORM_EXPORT int chdir(const char* path);

}  // namespace platform
#endif

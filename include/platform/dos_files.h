/* DOS file services of the run-time library: shared opens, buffered streams, handles,
 * directory search, deletes and renames, file dates.
 *
 * Paths are DOS paths (dos_paths.h). Failures return the run-time's failure value (null,
 * -1, EOF) and leave a DOS error number in platform::dos_errno() (dos_errors.h): 2 file
 * not found, 3 path not found, 5 access denied (also a sharing conflict, or deleting or
 * renaming a file that is open), 35 file already exists, ...
 *
 * Sharing: every open carries an access (read, write or both) and a share flag; an open that
 * conflicts with an open of this or another process fails with 5. SH_DENYRW permits others
 * nothing, SH_DENYWR reading, SH_DENYRD writing, SH_DENYNONE both; the compatibility mode
 * (SH_COMPAT, or -1, and every plain fopen/open) counts as SH_DENYRW toward other processes
 * and conflicts with nothing in its own process. A new open is allowed when its access is
 * permitted by every existing open and every existing open's access is permitted by it.
 *
 * Streams: platform::DosFile is the run-time's buffered FILE of DOS, with a 64 KiB buffer.
 * Mode strings "r", "w", "a", "r+", "w+", "a+", each with "b" (binary) or "t" (text); with
 * neither the stream is text. Text streams turn CR LF into LF when reading (a lone CR stays)
 * and end at the first Ctrl-Z; they write LF as CR LF; appending to a text file that ends in
 * Ctrl-Z removes it first. Positions (ftell, fseek) count bytes of the file. A stream may
 * switch between reading and writing without an fseek in between.
 *
 * These functions keep the run-time's names and argument order; as the names are the host
 * C library's too, they are C++ functions of namespace platform (call them qualified, or
 * through overloads on DosFile*). Handles (open, sopen, fileno) are host descriptors and
 * are always binary. */
#pragma once

#include "platform/types.h"

/* Share flags of the shared opens (_fsopen, sopen). */
#define SH_COMPAT 0x00
#define SH_DENYRW 0x10
#define SH_DENYWR 0x20
#define SH_DENYRD 0x30
#define SH_DENYNONE 0x40
#define SH_DENYNO SH_DENYNONE

/* Attributes of directory entries (findfirst, ffblk.ff_attrib). */
#define FA_NORMAL 0x00
#define FA_RDONLY 0x01
#define FA_HIDDEN 0x02
#define FA_SYSTEM 0x04
#define FA_LABEL 0x08
#define FA_DIREC 0x10
#define FA_ARCH 0x20

#ifdef __cplusplus
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

/* Handle opens take the host's O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_EXCL, O_TRUNC and
 * O_APPEND; handles are binary, so O_BINARY is accepted and means nothing. */
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace platform {

/* A buffered stream of the DOS run-time (opaque; open with fopen or _fsopen). */
struct DosFile;

/* Stream buffer size. */
constexpr size_t kDosFileBufferSize = 64 * 1024;

/* ---- streams ---- */
PLATFORM_EXPORT DosFile* fopen(const char* path, const char* mode);
/* Shared open: share_flag is SH_DENYRW, SH_DENYWR, SH_DENYRD, SH_DENYNONE, or SH_COMPAT / -1. */
PLATFORM_EXPORT DosFile* _fsopen(const char* path, const char* mode, int share_flag);
/* Writes what is pending and closes; 0, or EOF when the pending data could not be written. */
PLATFORM_EXPORT int fclose(DosFile* stream);
PLATFORM_EXPORT size_t fread(void* buffer, size_t size, size_t count, DosFile* stream);
PLATFORM_EXPORT size_t fwrite(const void* buffer, size_t size, size_t count, DosFile* stream);
PLATFORM_EXPORT int fgetc(DosFile* stream);
PLATFORM_EXPORT int fputc(int c, DosFile* stream);
inline int getc(DosFile* stream) { return fgetc(stream); }
inline int putc(int c, DosFile* stream) { return fputc(c, stream); }
/* Reads up to n - 1 characters, stopping after a line feed; null at end of file or error. */
PLATFORM_EXPORT char* fgets(char* buffer, int n, DosFile* stream);
PLATFORM_EXPORT int fputs(const char* text, DosFile* stream);
PLATFORM_EXPORT int fprintf(DosFile* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
PLATFORM_EXPORT int vfprintf(DosFile* stream, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
/* origin SEEK_SET, SEEK_CUR or SEEK_END; 0, or -1 (DOS_EINVAL for a position before 0). */
PLATFORM_EXPORT int fseek(DosFile* stream, long offset, int origin);
PLATFORM_EXPORT long ftell(DosFile* stream);
PLATFORM_EXPORT void rewind(DosFile* stream);
/* Host extension for record readers of binary streams: makes at least `want` bytes (at most
 * the buffer size) at the current position readable in the stream's buffer without taking
 * them, and points *data at them. Returns how many bytes the buffer holds from the position
 * on, fewer than `want` only at the end of the file or on an error; 0 for a text stream.
 * The bytes stay valid until the next call on the stream; fseek(stream, n, SEEK_CUR) takes
 * n of them. */
PLATFORM_EXPORT size_t fpeek(DosFile* stream, size_t want, const char** data);
/* Writes what is pending (an input stream drops what it read ahead). 0 or EOF. */
PLATFORM_EXPORT int fflush(DosFile* stream);
PLATFORM_EXPORT int feof(DosFile* stream);
PLATFORM_EXPORT int ferror(DosFile* stream);
PLATFORM_EXPORT void clearerr(DosFile* stream);
/* The stream's handle, for filelength and getftime. */
PLATFORM_EXPORT int fileno(DosFile* stream);

/* ---- handles ---- */
/* Opens with O_* flags (above) in compatibility mode; pmode (with O_CREAT) S_IREAD | S_IWRITE
 * makes a writable file (0666 less the umask), S_IREAD alone a read-only one. */
PLATFORM_EXPORT int open(const char* path, int flags, unsigned pmode = S_IREAD | S_IWRITE);
/* Shared open of a handle; O_CREAT | O_EXCL fails with DOS_EEXIST when the file exists. */
PLATFORM_EXPORT int sopen(const char* path, int flags, int share_flag, unsigned pmode = S_IREAD | S_IWRITE);
PLATFORM_EXPORT int close(int handle);
/* Bytes read (0 at end of file) or -1. */
PLATFORM_EXPORT int read(int handle, void* buffer, unsigned length);
/* Bytes written or -1. */
PLATFORM_EXPORT int write(int handle, const void* buffer, unsigned length);
/* New position or -1. */
PLATFORM_EXPORT long lseek(int handle, long offset, int origin);
PLATFORM_EXPORT long tell(int handle);
/* Length of the open file in bytes, or -1. */
PLATFORM_EXPORT long filelength(int handle);
/* Host extension: makes an open file readable and writable by its owner only, for a file that
 * will hold a secret. 0, or -1 with dos_errno(). */
PLATFORM_EXPORT int make_owner_only(int handle);

/* ---- file dates ---- */
/* Date and time of last write in DOS's packed form (local time, 2-second steps). */
struct ftime {
  unsigned ft_tsec : 5;  /* seconds / 2 */
  unsigned ft_min : 6;
  unsigned ft_hour : 5;
  unsigned ft_day : 5;
  unsigned ft_month : 4;
  unsigned ft_year : 7;  /* year - 1980 */
};
PLATFORM_EXPORT int getftime(int handle, struct ftime* ft);
PLATFORM_EXPORT int setftime(int handle, const struct ftime* ft);
/* Local time -> DOS packed date ((year - 1980) << 9 | month << 5 | day) and time
 * (hour << 11 | minute << 5 | second / 2). Times before 1980 give 1 January 1980, 0:00. */
PLATFORM_EXPORT void dos_pack_time(std::time_t t, WORD* date, WORD* time);
PLATFORM_EXPORT std::time_t dos_unpack_time(WORD date, WORD time);

/* ---- directory entries ---- */
/* A directory search. ff_reserved identifies the search inside the layer; the rest is the
 * entry found. Names are not held to 8.3. */
struct ffblk {
  uint64_t ff_reserved;
  char ff_attrib;
  unsigned short ff_ftime;
  unsigned short ff_fdate;
  long ff_fsize;
  char ff_name[MAXFILE];
};
/* Searches the directory of path for names matching its last component: "*" any run of
 * characters, "?" one character (or none at the end of a name or before its dot), letters
 * without regard to case. Normal files are always found; directories, hidden and system
 * entries only when attrib asks for them (a name starting with "." is hidden on the host).
 * 0, or -1 with DOS_ENOFILE (nothing found) or DOS_ENOPATH (no such directory). */
PLATFORM_EXPORT int findfirst(const char* path, struct ffblk* block, int attrib);
/* Next entry, or -1 with DOS_ENMFILE when there is none. */
PLATFORM_EXPORT int findnext(struct ffblk* block);
/* Ends a search early (a search that reached its end is already closed; closing is
 * optional: the layer keeps at most a few hundred abandoned searches). */
PLATFORM_EXPORT void findclose(struct ffblk* block);

/* ---- files and directories by name ---- */
/* amode 0 exists, 2 writable, 4 readable, 6 both: 0, or -1 with DOS_ENOFILE / DOS_EACCES. */
PLATFORM_EXPORT int access(const char* path, int amode);
/* Deletes a file; fails with DOS_EACCES when it is open in any process or is a directory. */
PLATFORM_EXPORT int unlink(const char* path);
inline int remove(const char* path) { return unlink(path); }
/* Renames a file or directory within one drive; DOS_EACCES when the new name exists or the
 * file is open, DOS_ENOTSAM across drives. */
PLATFORM_EXPORT int rename(const char* old_path, const char* new_path);
/* DOS_EACCES when the name exists. */
PLATFORM_EXPORT int mkdir(const char* path);
/* DOS_EACCES when the directory is not empty; DOS_ECURDIR for a current directory. */
PLATFORM_EXPORT int rmdir(const char* path);

/* ---- stable storage ---- */
/* DOS's commit file: what was written to the open handle reaches the disk. 0, or -1. */
PLATFORM_EXPORT int commit(int handle);
/* The same for a file by name, whoever wrote it and however it is opened elsewhere (it is
 * not opened for reading or writing, and a read-only file can be committed too). 0, or -1. */
PLATFORM_EXPORT int commit_file(const char* path);
/* The directory's entries (files created, renamed or deleted in it) reach the disk. A file
 * system that keeps directories on disk by itself, or a directory this process may search but
 * not read, counts as done. 0, or -1. */
PLATFORM_EXPORT int commit_directory(const char* path);
/* Tests: called with the host path of every file and directory committed (null: no call). */
PLATFORM_EXPORT void set_commit_observer(void (*observer)(const std::string& host_path));

/* Size, time of last write and DOS attributes of a file or directory. */
struct DosFileInfo {
  long size;
  std::time_t mtime;
  int attrib;
};
PLATFORM_EXPORT int dos_file_info(const char* path, DosFileInfo* info);
/* The same for a host path that resolve_dos_path gave earlier: one stat, no lookup of the
 * names (for a file looked at again and again). */
PLATFORM_EXPORT int host_file_info(const std::string& host_path, DosFileInfo* info);
/* Whether two paths name one file (the same device and inode), whatever their spelling: letter
 * case, another drive mapped onto the same directory, a link. False when either is missing. */
PLATFORM_EXPORT bool same_file(const char* path_a, const char* path_b);

}  // namespace platform
#endif

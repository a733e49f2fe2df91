// Buffered streams of the DOS run-time (platform::DosFile).
// Contract: one 64 KiB buffer per stream, used for reading or writing, switched on demand;
// positions are byte offsets of the file, also in text mode, where CR LF becomes LF on
// reading (a lone CR stays, the first Ctrl-Z ends the data) and LF becomes CR LF on writing.
// Reads and writes of a buffer's size or more bypass the buffer in binary mode.
// Reads go through pread at the stream's own position, so a seek costs no system call. A
// stream read from its start fills whole buffers; one that seeks elsewhere before its first
// read (a record reader that looks at one record and closes) reads what the caller asks for
// but at least kFirstFillAfterSeek bytes, and twice as much with every further fill, so that
// it soon reads whole buffers if it goes on reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "file_io.h"
#include "file_open.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace platform {

struct DosFile {
  enum class Mode { Idle, Reading, Writing };
  int fd = -1;
  dos::ShareLock share;
  bool text = false;
  bool readable = false;
  bool writable = false;
  bool append = false;
  std::unique_ptr<char[]> buf;
  size_t pos = 0;  // reading: next unread byte
  size_t len = 0;  // reading: bytes in the buffer; writing: bytes pending
  Mode mode = Mode::Idle;
  off_t base = 0;  // file offset of buf[0]; when idle, the descriptor's offset
  size_t fill = kDosFileBufferSize;  // bytes the next refill asks the file for
  bool filled = false;               // the stream has read from the file
  bool eof = false;
  bool error = false;
};

namespace {

constexpr char kCtrlZ = 0x1A;
// A box entry or the head of a central record with room to spare; small enough that a
// reader that opens, seeks, reads one record and closes reads not much more than it.
constexpr size_t kFirstFillAfterSeek = 64;

bool io_failed(DosFile* f, int host_errno) {
  f->error = true;
  set_dos_errno_from_errno(host_errno);
  return false;
}

bool ensure_buffer(DosFile* f) {
  if (f->buf) return true;
  f->buf.reset(new (std::nothrow) char[kDosFileBufferSize]);
  if (f->buf) return true;
  f->error = true;
  set_dos_errno(DOS_ENOMEM);
  return false;
}

// Writes all of p; false (and the stream's error set) on failure.
bool write_all(DosFile* f, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = dos::file_write(f->fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return io_failed(f, errno);
    }
    if (w == 0) return io_failed(f, ENOSPC);
    p += w;
    n -= static_cast<size_t>(w);
    if (!f->append) f->base += w;
  }
  if (f->append) f->base = dos::file_lseek(f->fd, 0, SEEK_CUR);
  return true;
}

bool flush_pending(DosFile* f) {
  if (f->mode != DosFile::Mode::Writing) return true;
  size_t n = f->len;
  f->len = 0;
  f->mode = DosFile::Mode::Idle;
  return n == 0 || write_all(f, f->buf.get(), n);
}

// Leaves reading or writing so that the descriptor's offset is the logical position.
bool go_idle(DosFile* f) {
  if (f->mode == DosFile::Mode::Writing) return flush_pending(f);
  if (f->mode == DosFile::Mode::Reading) {
    off_t logical = f->base + static_cast<off_t>(f->pos);
    f->mode = DosFile::Mode::Idle;
    f->pos = f->len = 0;
    if (dos::file_lseek(f->fd, logical, SEEK_SET) < 0) return io_failed(f, errno);
    f->base = logical;
  }
  return true;
}

bool begin_reading(DosFile* f) {
  if (!f->readable) {
    f->error = true;
    set_dos_errno(DOS_EACCES);
    return false;
  }
  if (f->mode == DosFile::Mode::Reading) return true;
  if (!go_idle(f) || !ensure_buffer(f)) return false;
  f->mode = DosFile::Mode::Reading;
  f->pos = f->len = 0;
  return true;
}

bool begin_writing(DosFile* f) {
  if (!f->writable) {
    f->error = true;
    set_dos_errno(DOS_EACCES);
    return false;
  }
  if (f->mode == DosFile::Mode::Writing) return true;
  if (!go_idle(f) || !ensure_buffer(f)) return false;
  f->mode = DosFile::Mode::Writing;
  f->len = 0;
  return true;
}

// Reads more data behind the unread rest (which moves to the buffer's start): at least
// `need` bytes when the file has them and the buffer room, else what the fill size asks.
// Returns the number of new bytes; 0 at end of file or on error.
size_t refill(DosFile* f, size_t need) {
  if (f->pos > 0) {
    size_t rest = f->len - f->pos;
    std::memmove(f->buf.get(), f->buf.get() + f->pos, rest);
    f->base += static_cast<off_t>(f->pos);
    f->pos = 0;
    f->len = rest;
  }
  const size_t room = kDosFileBufferSize - f->len;
  const size_t ask = std::min(room, std::max(need, f->fill));
  f->fill = std::min(kDosFileBufferSize, f->fill * 2);
  f->filled = true;
  for (;;) {
    ssize_t r = dos::file_pread(f->fd, f->buf.get() + f->len, ask, f->base + static_cast<off_t>(f->len));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      io_failed(f, errno);
      return 0;
    }
    f->len += static_cast<size_t>(r);
    return static_cast<size_t>(r);
  }
}

// Copies up to n bytes of the stream's data to out (translated in a text stream), stopping
// after a line feed when `line` is set. Sets the end-of-file flag when the data ends first.
size_t read_data(DosFile* f, char* out, size_t n, bool line) {
  if (n == 0 || !begin_reading(f)) return 0;
  size_t done = 0;
  while (done < n) {
    if (f->pos == f->len) {
      if (!f->text && !line && n - done >= kDosFileBufferSize) {
        // Large binary read: straight into the caller's memory.
        f->base += static_cast<off_t>(f->len);
        f->pos = f->len = 0;
        f->filled = true;
        ssize_t r = dos::file_pread(f->fd, out + done, n - done, f->base);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          io_failed(f, errno);
          break;
        }
        if (r == 0) {
          f->eof = true;
          break;
        }
        f->base += r;
        done += static_cast<size_t>(r);
        continue;
      }
      if (refill(f, n - done) == 0) {
        if (!f->error) f->eof = true;
        break;
      }
      continue;
    }
    const char* p = f->buf.get() + f->pos;
    size_t avail = f->len - f->pos;
    size_t take = std::min(avail, n - done);
    if (f->text) {
      if (*p == kCtrlZ) {
        f->eof = true;  // the position stays on the Ctrl-Z
        break;
      }
      if (*p == '\r') {
        if (avail == 1 && refill(f, 1) > 0) continue;  // look at what follows the CR
        if (avail > 1 && p[1] == '\n') {
          ++f->pos;  // CR LF: the CR is dropped
          continue;
        }
        out[done++] = '\r';
        ++f->pos;
        continue;
      }
      const void* cr = std::memchr(p, '\r', take);
      if (cr) take = static_cast<size_t>(static_cast<const char*>(cr) - p);
      const void* cz = std::memchr(p, kCtrlZ, take);
      if (cz) take = static_cast<size_t>(static_cast<const char*>(cz) - p);
    }
    bool line_end = false;
    if (line) {
      if (const void* lf = std::memchr(p, '\n', take)) {
        take = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
        line_end = true;
      }
    }
    std::memcpy(out + done, p, take);
    f->pos += take;
    done += take;
    if (line_end) break;
  }
  return done;
}

bool put_bytes(DosFile* f, const char* p, size_t n) {
  if (f->len + n > kDosFileBufferSize) {
    if (!flush_pending(f)) return false;
    f->mode = DosFile::Mode::Writing;
    if (n >= kDosFileBufferSize) return write_all(f, p, n);
  }
  std::memcpy(f->buf.get() + f->len, p, n);
  f->len += n;
  return true;
}

// Writes n bytes of data (LF as CR LF in a text stream); the count of data bytes taken.
size_t write_data(DosFile* f, const char* p, size_t n) {
  if (n == 0 || !begin_writing(f)) return 0;
  if (!f->text) return put_bytes(f, p, n) ? n : 0;
  size_t done = 0;
  while (done < n) {
    const void* lf = std::memchr(p + done, '\n', n - done);
    size_t run = lf ? static_cast<size_t>(static_cast<const char*>(lf) - (p + done)) : n - done;
    if (run && !put_bytes(f, p + done, run)) return done;
    done += run;
    if (lf) {
      if (!put_bytes(f, "\r\n", 2)) return done;
      ++done;
    }
  }
  return done;
}

struct ParsedMode {
  dos::OpenRequest request;
  bool text = true;
};

bool parse_mode(const char* mode, ParsedMode& out) {
  if (!mode) return false;
  bool plus = false;
  int kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') return false;
  for (const char* c = mode + 1; *c; ++c) {
    if (*c == '+') {
      plus = true;
    } else if (*c == 'b') {
      out.text = false;
    } else if (*c == 't') {
      out.text = true;
    } else {
      return false;
    }
  }
  dos::OpenRequest& r = out.request;
  r.access = kind == 'r' ? dos::kAccessRead : dos::kAccessWrite;
  if (plus) r.access = dos::kAccessRead | dos::kAccessWrite;
  r.create = kind != 'r';
  r.truncate = kind == 'w';
  r.append = kind == 'a';
  return true;
}

// Appending to a text file that ends in Ctrl-Z first removes it, so the new lines are not
// hidden behind the end-of-file mark.
// The stream may be write-only, so the last byte is read through a second descriptor.
void drop_trailing_ctrl_z(int fd) {
  struct stat st;
  if (dos::file_fstat(fd, &st) != 0 || st.st_size == 0) return;
  if (dos::smb::is_handle(fd)) {
    char last = 0;
    if (dos::smb::pread(fd, &last, 1, st.st_size - 1) == 1 && last == kCtrlZ) dos::smb::ftruncate(fd, st.st_size - 1);
    return;
  }
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  int reader = ::open(proc_path, O_RDONLY | O_CLOEXEC);
  if (reader < 0) return;
  char last = 0;
  bool ends_in_ctrl_z = ::pread(reader, &last, 1, st.st_size - 1) == 1 && last == kCtrlZ;
  ::close(reader);
  if (ends_in_ctrl_z && dos::file_ftruncate(fd, st.st_size - 1) != 0) return;
}

}  // namespace

DosFile* _fsopen(const char* path, const char* mode, int share_flag) {
  ParsedMode m;
  if (!parse_mode(mode, m)) {
    set_dos_errno(DOS_EINVAL);
    return nullptr;
  }
  m.request.share_flag = share_flag;
  dos::OpenedFile opened;
  if (dos::open_dos_file(path, m.request, opened) != 0) return nullptr;
  std::unique_ptr<DosFile> f(new (std::nothrow) DosFile);
  if (!f) {
    dos::file_close(opened.fd);
    set_dos_errno(DOS_ENOMEM);
    return nullptr;
  }
  f->fd = opened.fd;
  f->share = std::move(opened.share);
  f->text = m.text;
  f->readable = m.request.access & dos::kAccessRead;
  f->writable = m.request.access & dos::kAccessWrite;
  f->append = m.request.append;
  if (f->append) {
    if (f->text) drop_trailing_ctrl_z(f->fd);
    f->base = dos::file_lseek(f->fd, 0, SEEK_END);
  }
  return f.release();
}

DosFile* fopen(const char* path, const char* mode) { return _fsopen(path, mode, SH_COMPAT); }

int fclose(DosFile* f) {
  if (!f) {
    set_dos_errno(DOS_EBADF);
    return EOF;
  }
  bool ok = flush_pending(f);
  if (dos::file_close(f->fd) != 0 && ok) ok = io_failed(f, errno);
  delete f;  // the share lock is released with it
  return ok ? 0 : EOF;
}

size_t fread(void* buffer, size_t size, size_t count, DosFile* f) {
  if (!f || !buffer || size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) count = SIZE_MAX / size;
  return read_data(f, static_cast<char*>(buffer), size * count, false) / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, DosFile* f) {
  if (!f || !buffer || size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) count = SIZE_MAX / size;
  return write_data(f, static_cast<const char*>(buffer), size * count) / size;
}

int fgetc(DosFile* f) {
  if (!f) return EOF;
  if (f->mode == DosFile::Mode::Reading && !f->text && f->pos < f->len)
    return static_cast<unsigned char>(f->buf[f->pos++]);
  char c;
  return read_data(f, &c, 1, false) == 1 ? static_cast<unsigned char>(c) : EOF;
}

int fputc(int c, DosFile* f) {
  if (!f) return EOF;
  char ch = static_cast<char>(c);
  if (f->mode == DosFile::Mode::Writing && !f->text && f->len < kDosFileBufferSize) {
    f->buf[f->len++] = ch;
    return static_cast<unsigned char>(ch);
  }
  return write_data(f, &ch, 1) == 1 ? static_cast<unsigned char>(ch) : EOF;
}

char* fgets(char* buffer, int n, DosFile* f) {
  if (!f || !buffer || n <= 0) return nullptr;
  size_t got = read_data(f, buffer, static_cast<size_t>(n - 1), true);
  if (got == 0 && n > 1) return nullptr;
  buffer[got] = '\0';
  return buffer;
}

int fputs(const char* text, DosFile* f) {
  if (!f || !text) return EOF;
  size_t n = std::strlen(text);
  return write_data(f, text, n) == n ? 0 : EOF;
}

int vfprintf(DosFile* f, const char* format, va_list args) {
  if (!f || !format) return -1;
  char small[512];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return -1;
  if (static_cast<size_t>(n) < sizeof small) {
    return write_data(f, small, static_cast<size_t>(n)) == static_cast<size_t>(n) ? n : -1;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, args);
  return write_data(f, big.data(), static_cast<size_t>(n)) == static_cast<size_t>(n) ? n : -1;
}

int fprintf(DosFile* f, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vfprintf(f, format, args);
  va_end(args);
  return n;
}

long ftell(DosFile* f) {
  if (!f) {
    set_dos_errno(DOS_EBADF);
    return -1;
  }
  switch (f->mode) {
    case DosFile::Mode::Reading: return static_cast<long>(f->base + static_cast<off_t>(f->pos));
    case DosFile::Mode::Writing: return static_cast<long>(f->base + static_cast<off_t>(f->len));
    case DosFile::Mode::Idle: break;
  }
  return static_cast<long>(f->base);
}

int fseek(DosFile* f, long offset, int origin) {
  if (!f) {
    set_dos_errno(DOS_EBADF);
    return -1;
  }
  off_t target;
  if (origin == SEEK_SET) {
    target = offset;
  } else if (origin == SEEK_CUR) {
    target = ftell(f) + offset;
  } else if (origin == SEEK_END) {
    if (!flush_pending(f)) return -1;
    struct stat st;
    if (dos::file_fstat(f->fd, &st) != 0) return io_failed(f, errno), -1;
    target = st.st_size + offset;
  } else {
    set_dos_errno(DOS_EINVAL);
    return -1;
  }
  if (target < 0) {
    set_dos_errno(DOS_EINVAL);
    return -1;
  }
  f->eof = false;
  if (f->mode == DosFile::Mode::Reading && target >= f->base && target <= f->base + static_cast<off_t>(f->len)) {
    f->pos = static_cast<size_t>(target - f->base);
    return 0;
  }
  // Back to the start (a rewind after asking for the length) still reads the file whole.
  if (!f->filled) f->fill = target == 0 ? kDosFileBufferSize : kFirstFillAfterSeek;
  if (f->readable && f->mode != DosFile::Mode::Writing && ensure_buffer(f)) {
    // Reads are positioned: the descriptor's offset is set when the stream goes idle.
    f->mode = DosFile::Mode::Reading;
    f->pos = f->len = 0;
    f->base = target;
    return 0;
  }
  if (!flush_pending(f)) return -1;
  f->mode = DosFile::Mode::Idle;
  f->pos = f->len = 0;
  if (dos::file_lseek(f->fd, target, SEEK_SET) < 0) return io_failed(f, errno), -1;
  f->base = target;
  return 0;
}

size_t fpeek(DosFile* f, size_t want, const char** data) {
  *data = nullptr;
  if (!f || f->text || !begin_reading(f)) return 0;
  want = std::min(want, kDosFileBufferSize);
  while (f->len - f->pos < want) {
    if (refill(f, want - (f->len - f->pos)) == 0) {
      if (!f->error) f->eof = true;
      break;
    }
  }
  *data = f->buf.get() + f->pos;
  return f->len - f->pos;
}

void rewind(DosFile* f) {
  if (!f) return;
  fseek(f, 0, SEEK_SET);
  f->error = false;
}

int fflush(DosFile* f) {
  if (!f) return 0;
  return go_idle(f) ? 0 : EOF;
}

int feof(DosFile* f) { return f && f->eof ? 1 : 0; }
int ferror(DosFile* f) { return f && f->error ? 1 : 0; }

void clearerr(DosFile* f) {
  if (!f) return;
  f->eof = false;
  f->error = false;
}

int fileno(DosFile* f) { return f ? f->fd : -1; }

}  // namespace platform

/*
 * Copies one file onto another in blocks of up to 16 KiB and shows a message box when either file
 * cannot be opened. The source is opened denying writes to others, and a destination that is the
 * same file is refused before it could be created and emptied. A read or write failure after the
 * destination exists deletes it, so no partial copy is left behind. The return code tells which
 * step failed.
 */
#include "ulmex/core/copy_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "common/cyrillic.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/diag/message_box.h"

namespace ulmex {
namespace {

constexpr long kCopyBlock = 16384;

// Shows a text built from a DOS-code-page file name.
void ShowCopyError(const char* caption_utf8, const char* format_utf8, const char* name, int error) {
  // A text longer than 255 bytes is cut short by snprintf.
  char text[256];
  // A negative error picks the format that takes only the name.
  if (error < 0)
    std::snprintf(text, sizeof text, platform::cp866_literal(format_utf8), name);
  else
    std::snprintf(text, sizeof text, platform::cp866_literal(format_utf8), name, error);
  // The text is converted in place from the DOS code page for the Windows message box.
  DosToWin(text, text);
  ShowMessage(kExclamationOk, platform::cp1251_literal(caption_utf8), "%s", text);
}

}  // namespace

int CopyFile(const char* dest_file, const char* src_file, bool commit) {
  DosFilePtr src(platform::_fsopen(src_file, "rb", SH_DENYWR));
  if (!src) {
    const int error = platform::dos_errno();
    if (error == DOS_EACCES)
      ShowCopyError("Ошибка в функции CopyFile( SrcFile ...)", "Файл %s,\nзаблокирован другой программой.", src_file, -1);
    else
      ShowCopyError("Ошибка в функции CopyFile( SrcFile ...)", "\"%s\"\nerror %i", src_file, error);
    return kCopySourceNotOpened;
  }
  // The same file under another spelling: creating the destination would empty the source.
  const bool onto_itself = platform::same_file(dest_file, src_file);
  DosFilePtr dest(onto_itself ? nullptr : platform::fopen(dest_file, "wb"));
  if (!dest) {
    // A destination that is the source is reported as access denied, as if its open had failed.
    const int error = onto_itself ? DOS_EACCES : platform::dos_errno();
    src.reset();
    ShowCopyError("Ошибка в функции CopyFile( DestFile ...)", "\"%s\"\nerror %i", dest_file, error);
    return kCopyDestNotCreated;
  }

  int result = kCopyOk;
  long remaining = platform::filelength(platform::fileno(src.get()));
  if (remaining < 0) result = kCopyReadError;
  // The buffer is at least 1 byte and never larger than the file: 5000 bytes allocate 5000, 100000
  // allocate 16384, and an empty file allocates 1 while the loop does not run.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(std::clamp(remaining, 1L, kCopyBlock))]);
  if (!buffer) result = kCopyReadError;
  // A 40000-byte file goes as 16384, 16384, then 7232 bytes; the first failure ends the loop.
  while (result == kCopyOk && remaining > 0) {
    const size_t block = static_cast<size_t>(std::min(remaining, kCopyBlock));
    if (platform::fread(buffer.get(), 1, block, src.get()) != block) {
      result = kCopyReadError;
    } else if (platform::fwrite(buffer.get(), 1, block, dest.get()) != block) {
      result = kCopyWriteError;
    }
    remaining -= static_cast<long>(block);
  }
  // Flushes the stream and then commits the handle, but only when everything before has succeeded.
  if (result == kCopyOk && commit &&
      (platform::fflush(dest.get()) != 0 || platform::commit(platform::fileno(dest.get())) != 0))
    result = kCopyWriteError;
  // The stream writes its buffer only now: a copy is complete when that succeeded too.
  if (platform::fclose(dest.release()) != 0 && result == kCopyOk) result = kCopyWriteError;
  src.reset();
  // Only the read and write failures reach this point with a destination open, so an earlier
  // failure never deletes an existing file.
  if (result != kCopyOk) platform::unlink(dest_file);
  return result;
}

}  // namespace ulmex

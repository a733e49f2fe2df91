/*
 * Owns one platform file for the debug log. Append and Rewrite differ only in the mode Open passes
 * to fopen, the destructor closes the handle, and Write passes text through as it is.
 */
#include "ulmex/diag/log_file.h"

#include "platform/dos_files.h"

namespace ulmex {

std::unique_ptr<LogFile> LogFile::Open(const char* dos_path, const char* mode) {
  // A null or empty path gives null before any open is tried.
  if (dos_path == nullptr || dos_path[0] == '\0') return nullptr;
  platform::DosFile* file = platform::fopen(dos_path, mode);
  if (file == nullptr) return nullptr;
  return std::unique_ptr<LogFile>(new LogFile(file));
}

std::unique_ptr<LogFile> LogFile::Append(const char* dos_path) { return Open(dos_path, "at"); }
std::unique_ptr<LogFile> LogFile::Rewrite(const char* dos_path) { return Open(dos_path, "wt"); }

LogFile::~LogFile() {
  platform::fclose(file_);
}

void LogFile::Write(std::string_view text) {
  if (!text.empty()) platform::fwrite(text.data(), 1, text.size(), file_);
}

}  // namespace ulmex

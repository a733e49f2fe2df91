// The debug log's file: a DOS text file written through the platform's buffered streams in
// text mode, so each LF reaches the file as CR LF. The log opens and closes it for every
// write; it is never held open between lines.
#pragma once

#include <memory>
#include <string_view>

namespace platform {
struct DosFile;
}

namespace ulmex {

class LogFile {
 public:
  // Opens for appending ("at") or truncates ("wt"); null when the file cannot be opened.
  static std::unique_ptr<LogFile> Append(const char* dos_path);
  static std::unique_ptr<LogFile> Rewrite(const char* dos_path);
  ~LogFile();

  void Write(std::string_view text);

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

 private:
  explicit LogFile(platform::DosFile* file) : file_(file) {}
  static std::unique_ptr<LogFile> Open(const char* dos_path, const char* mode);
  platform::DosFile* file_;
};

}  // namespace ulmex

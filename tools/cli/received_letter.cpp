#include "tools/cli/received_letter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/codepage.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

constexpr int kMostCopiesOfAName = 9999;
constexpr unsigned kChunk = 64 * 1024;

std::string Join(const std::string& directory, const std::string& name) {
  return directory + (!directory.empty() && directory.back() == '\\' ? "" : "\\") + name;
}

// "NAME.EXT" as the n-th copy: "NAME (n).EXT"; the first is the name itself.
std::string Copy(const std::string& name, int n) {
  if (n == 1) return name;
  const size_t dot = name.rfind('.');
  const std::string suffix = " (" + std::to_string(n) + ")";
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

// Whether something holds the name: a file or directory (in any letter case), or an entry
// that the DOS layer refuses to reach, such as a link that leads nowhere.
bool Taken(const std::string& dos_path) {
  const platform::ResolvedPath resolved = platform::resolve_dos_path(dos_path);
  return resolved.exists || resolved.error == DOS_EACCES;
}

// A DOS path for a message: the host path when it exists, else its text in UTF-8.
std::string Shown(const std::string& dos_path) {
  std::string host;
  if (platform::dos_to_host(dos_path, host) == 0) return host;
  return tools::DosText(dos_path);
}

std::string DosError(const std::string& what) {
  const int error = platform::dos_errno();
  if (error == DOS_EACCES) return what + ": access denied, or the file is in use";
  if (error == DOS_ENOPATH) return what + ": the directory is gone";
  return what + ": DOS error " + std::to_string(error);
}

// The delivered text read whole, or an error.
bool ReadAll(const std::string& dos_path, std::string& text, std::string& error) {
  const int handle = platform::sopen(dos_path.c_str(), O_RDONLY | O_BINARY, SH_DENYWR);
  if (handle < 0) return error = DosError("cannot read " + Shown(dos_path)), false;
  std::string chunk(kChunk, '\0');
  for (;;) {
    const int got = platform::read(handle, chunk.data(), kChunk);
    if (got < 0) {
      error = DosError("cannot read " + Shown(dos_path));
      platform::close(handle);
      return false;
    }
    if (got == 0) break;
    text.append(chunk.data(), static_cast<size_t>(got));
  }
  platform::close(handle);
  return true;
}

// Code page 866 with CR LF lines to UTF-8 with the host's line ends.
std::string HostLines(const std::string& dos_text) {
  std::string lines;
  lines.reserve(dos_text.size());
  for (size_t i = 0; i < dos_text.size(); ++i)
    if (!(dos_text[i] == '\r' && i + 1 < dos_text.size() && dos_text[i + 1] == '\n')) lines += dos_text[i];
  return platform::to_utf8(platform::CodePage::Cp866, lines);
}

// Writes the whole text into a new file at path; false with `error` (nothing is left then).
bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
  const int handle = platform::sopen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, SH_DENYWR);
  if (handle < 0) return error = DosError("cannot create " + Shown(path)), false;
  bool written = true;
  for (size_t at = 0; written && at < text.size();) {
    const unsigned part = static_cast<unsigned>(std::min<size_t>(kChunk, text.size() - at));
    const int put = platform::write(handle, text.data() + at, part);
    written = put == static_cast<int>(part);
    at += part;
  }
  if (platform::close(handle) != 0) written = false;
  if (!written) {
    error = DosError("cannot write " + Shown(path));
    platform::unlink(path.c_str());
  }
  return written;
}

// One file to its first free name. Returns an empty string or why not.
std::string Place(const std::string& directory, ReceivedFile& file) {
  const std::string name = file.placed_name.empty() ? SafeFileName(file.name) : file.placed_name;
  // The letter's text is converted into a file beside the delivered one, which then moves
  // to its name whole: a receive cut off meanwhile leaves no part of a text under a name.
  std::string error;
  const std::string converted = ConvertedTextPath(file.delivered);
  if (file.letter_text) {
    std::string text;
    if (!ConvertedText(file.delivered, text, error) || !WriteWhole(converted, text, error)) return error;
  }
  const std::string& source = file.letter_text ? converted : file.delivered;
  for (int n = 1; n <= kMostCopiesOfAName; ++n) {
    const std::string target = Join(directory, Copy(name, n));
    if (target.size() >= MAXPATH) error = "the name " + tools::DosText(target) + " is too long";
    // A rename never replaces a file (nor one that differs only in letter case).
    else if (platform::rename(source.c_str(), target.c_str()) == 0) {
      file.placed = target;
      // Done: the delivered copy of a converted text is no longer needed.
      if (file.letter_text) platform::unlink(file.delivered.c_str());
      return {};
    } else if (!Taken(target))
      error = DosError("cannot rename " + Shown(source) + " to " + tools::DosText(target));
    if (!error.empty()) break;
  }
  if (error.empty())
    error = "every name from " + tools::DosText(name) + " to " + tools::DosText(Copy(name, kMostCopiesOfAName)) + " is taken";
  if (file.letter_text) platform::unlink(converted.c_str());
  return error;
}

}  // namespace

std::string ConvertedTextPath(const std::string& delivered) {
  const size_t dot = delivered.rfind('.');
  const size_t slash = delivered.find_last_of("\\/:");
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? delivered.substr(0, dot) : delivered) + ".UTF";
}

bool ConvertedText(const std::string& delivered, std::string& text, std::string& error) {
  std::string dos_text;
  if (!ReadAll(delivered, dos_text, error)) return false;
  text = HostLines(dos_text);
  return true;
}

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool refused = byte < 0x20 || byte == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr;
    safe += refused ? '_' : c;
  }
  // The padded fields of a record leave blanks at the ends.
  while (!safe.empty() && safe.back() == ' ') safe.pop_back();
  while (!safe.empty() && safe.front() == ' ') safe.erase(0, 1);
  if (safe.empty()) return "file";
  if (safe.find_first_not_of('.') == std::string::npos) return std::string(safe.size(), '_');
  return safe;
}

bool IsLetterText(std::string_view name) {
  if (name.size() != std::strlen("QZMAIL.TXT")) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "QZMAIL.TXT"[i]) return false;
  return true;
}

std::string PlaceReceivedFiles(const std::string& directory, std::vector<ReceivedFile>& files) {
  for (ReceivedFile& file : files)
    if (file.placed.empty())
      if (std::string error = Place(directory, file); !error.empty()) return error;
  return {};
}

}  // namespace cli

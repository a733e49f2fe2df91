// The letter's private text file. The directory is made with an exclusive mkdir, so a name
// another program (or another workstation sharing the drive) took first is simply skipped.
#include "vantrel/send_letter_text_file.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/dos_files.h"

namespace vantrel {
namespace {

constexpr int kAttempts = 1000;

// A new directory below the temporary root, or empty.
std::string MakeLetterDirectory() {
  platform::mkdir("C:\\WINDOWS");
  platform::mkdir(kLetterTempRoot);  // usually there already
  static unsigned sequence = 0;
  const unsigned start = static_cast<unsigned>(platform::GetTickCount()) * 7919u + sequence++;
  for (int i = 0; i < kAttempts; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\VL%06u", (start + static_cast<unsigned>(i) * 104729u) % 1000000u);
    const std::string directory = std::string(kLetterTempRoot) + name;
    if (platform::mkdir(directory.c_str()) == 0) return directory;
    if (platform::dos_errno() != DOS_EACCES) return {};  // not "exists": no use trying further names
  }
  return {};
}

bool WriteWithCrLf(const std::string& path, std::string_view text) {
  platform::DosFile* file = platform::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  const bool written = platform::fwrite(out.data(), 1, out.size(), file) == out.size();
  return platform::fclose(file) == 0 && written;
}

}  // namespace

LetterTextFile::LetterTextFile(std::string_view dos_text) {
  directory_ = MakeLetterDirectory();
  if (directory_.empty()) return;
  const std::string path = directory_ + "\\" + kLetterTextName;
  if (WriteWithCrLf(path, dos_text)) {
    path_ = path;
    return;
  }
  platform::unlink(path.c_str());
  platform::rmdir(directory_.c_str());
  directory_.clear();
}

LetterTextFile::~LetterTextFile() {
  if (!path_.empty()) platform::unlink(path_.c_str());
  if (!directory_.empty()) platform::rmdir(directory_.c_str());
}

}  // namespace vantrel

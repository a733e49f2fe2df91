#include "tools/po/post_office_shutout.h"

#include <fcntl.h>

#include <cctype>

#include "platform/clock.h"
#include "platform/dos_files.h"

namespace po {
namespace {

constexpr unsigned kSecondLookMs = 300;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

PostOfficeShutOut::PostOfficeShutOut(const PostOfficePaths& paths) : lock_path_(DosJoin(paths.mail_dir, "MAIL.LOC")) {
  lock_ = DosHandle(platform::sopen(lock_path_.c_str(), O_RDWR | O_CREAT, SH_DENYRW));
  if (lock_.get() < 0)
    throw ToolError("the post office is in use: " + NameForMessages(lock_path_) +
                    " is held by another program (an administrator's repair or compaction)");
  // Looked at twice: a log-on that got past MAIL.LOC just before it was made has its own
  // .LOC file a moment later.
  std::string logged_on;
  for (int look = 0; look < 2 && logged_on.empty(); ++look) {
    if (look > 0) platform::sleep_ms(kSecondLookMs);
    for (const std::string& file : ListDosFiles(paths.mail_dir, "*.LOC")) {
      if (Upper(file) == "MAIL.LOC") continue;
      // A .LOC file that nobody holds open was left by a workstation that died: it is deleted.
      const std::string path = DosJoin(paths.mail_dir, file);
      if (platform::unlink(path.c_str()) != 0 && DosExists(path))
        logged_on += (logged_on.empty() ? "" : ", ") + file.substr(0, file.size() - 4);
    }
  }
  if (!logged_on.empty()) {
    lock_ = DosHandle();
    platform::unlink(lock_path_.c_str());
    throw ToolError("the post office is in use: logged on: " + logged_on + "; try again when they have logged off");
  }
}

PostOfficeShutOut::~PostOfficeShutOut() {
  lock_ = DosHandle();
  platform::unlink(lock_path_.c_str());
}

}  // namespace po

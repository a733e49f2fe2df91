// The post office held shut for an administrator's repair: MAIL.LOC in MAILDIR is created
// and kept open, which refuses every log-on (the library cannot remove it), and then no
// workstation may be logged on (a user's .LOC that cannot be removed is held by one). The
// post office opens again when the object is destroyed.
#pragma once

#include <string>

#include "tools/po/dos_file_access.h"
#include "tools/po/post_office_layout.h"

namespace po {

class PostOfficeShutOut {
 public:
  // ToolError, naming who is logged on, when the post office is in use.
  explicit PostOfficeShutOut(const PostOfficePaths& paths);
  ~PostOfficeShutOut();
  PostOfficeShutOut(const PostOfficeShutOut&) = delete;
  PostOfficeShutOut& operator=(const PostOfficeShutOut&) = delete;

 private:
  std::string lock_path_;
  DosHandle lock_;
};

}  // namespace po

/*
 * Reports on stderr while the library waits for a post-office file held elsewhere. SayFileWaits
 * decides once whether to show waits and, if so, registers Say as the platform's reporter.
 */
#include "tools/cli/file_wait_notices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/file_waits.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

// The file's own name, from its DOS path.
std::string FileName(const char* dos_path) {
  const std::string path = dos_path != nullptr ? dos_path : "";
  // "C:\MAIL\MAIL.BOX" gives MAIL.BOX; a null path gives an empty name.
  const size_t cut = path.find_last_of("\\:/");
  return tools::DosText(cut == std::string::npos ? path : path.substr(cut + 1));
}

void Say(const platform::FileWait& wait) {
  // One line that counts up in place, closed when the waiting ends.
  if (!wait.over) {
    // The leading carriage return makes each try overwrite the line before it.
    std::fprintf(stderr, "\rulmex: %s is in use by another workstation, try %d of %d", FileName(wait.path).c_str(),
                 wait.attempt, wait.attempts);
  } else if (wait.opened) {
    std::fputs(", done\n", stderr);
  } else {
    std::fputs(", given up\n", stderr);
  }
  std::fflush(stderr);
}

}  // namespace

void SayFileWaits() {
  const char* forced = std::getenv("ULMEX_SHOW_WAITS");
  // A set, non-empty ULMEX_SHOW_WAITS decides: any value other than "0" shows waits; otherwise
  // only a terminal stderr does.
  const bool say = forced != nullptr && *forced != '\0' ? std::strcmp(forced, "0") != 0
                                                         : platform::error_output_is_terminal();
  if (say) platform::set_file_wait_reporter(&Say);
}

}  // namespace cli

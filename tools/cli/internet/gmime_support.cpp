/*
 * Runs g_mime_init at most once per process, however many threads call UseGMime.
 */
#include "tools/cli/internet/gmime_support.h"

#include <mutex>

namespace cli::internet {

void UseGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

}  // namespace cli::internet

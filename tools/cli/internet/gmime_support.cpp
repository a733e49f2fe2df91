#include "tools/cli/internet/gmime_support.h"

#include <mutex>

namespace cli::internet {

void UseGMime() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_mime_init();
    // Encoded names and texts in UTF-8, which every mail program reads, rather than the
    // smallest charset that holds them.
    static const char* kCharsets[] = {"UTF-8", nullptr};
    g_mime_set_user_charsets(kCharsets);
  });
}

}  // namespace cli::internet

// Profile files as parsed text, kept per host file and read again only when the file changed.
#pragma once

#include <memory>
#include <string>

#include "profile/profile_text.h"

namespace platform::profile {

// The text of the file, or null when it does not exist or cannot be read. One stat tells
// whether the text parsed before still holds (same file, size, modification and change
// times); a file replaced or written since, by any process, is read and parsed again.
std::shared_ptr<const ProfileText> cached_text(const std::string& host_path);

}  // namespace platform::profile

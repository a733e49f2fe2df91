/* Secrets typed by the user: a line read from standard input, without echo when standard
 * input is a terminal. */
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
#include <optional>
#include <string>

namespace platform {

/* Whether standard input is a terminal. */
PLATFORM_EXPORT bool stdin_is_terminal();
/* One line of standard input without its line end (CR LF or LF), at most max_length bytes
 * (a longer line is read to its end and refused). On a terminal the prompt goes to standard
 * error, the typed characters are not echoed (the echo comes back also when the program is
 * interrupted meanwhile) and a line feed follows the answer. Nothing at the end of the input
 * before any character, or for a line that is too long. */
PLATFORM_EXPORT std::optional<std::string> read_secret_line(const std::string& prompt, size_t max_length);

}  // namespace platform
#endif

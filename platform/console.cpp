/*
 * Tells whether standard error is attached to a terminal.
 */
#include "platform/console.h"

#include <unistd.h>

namespace platform {

bool error_output_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace platform

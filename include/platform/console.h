/* The console a command-line program runs on. */
#pragma once

#ifdef __cplusplus
#include "platform/types.h"

namespace platform {

/* Whether the standard error stream is a terminal, where a person reads what is said. */
PLATFORM_EXPORT bool error_output_is_terminal();

}  // namespace platform
#endif

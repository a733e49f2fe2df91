/* Program start: WinExec.
 *
 * The first word of the command line is the DOS path of a program, resolved through the
 * drive map without regard to case. A name ending in .EXE, .COM or .BAT that does not exist
 * is tried without its extension (our programs have none). A name without a directory is
 * looked for in the current directory, the running program's directory, the Windows
 * directory and the directories of PATH, in this order. The other words are the program's
 * arguments: split on blanks and tabs, with double quotes around words that hold blanks and
 * two double quotes inside them for one; backslashes are plain characters. The program is
 * started directly (posix_spawn), never through a shell, so no character of the command line
 * means anything but itself; it inherits no open file beyond standard input, output and
 * error. WinExec does not wait for it; the layer collects its exit so it leaves no zombie.
 * The show command reaches the program in the environment variable ULMEX_SHOW_COMMAND
 * (ProgramShowCommand() in module.h reads it).
 *
 * Result: 33 or more when the program was started (an instance number), else 0 out of
 * memory or resources, 2 file not found, 3 path not found, 11 not a program. */
#pragma once

#include "platform/types.h"

PLATFORM_BEGIN_DECLS
PLATFORM_EXPORT UINT WinExec(LPCSTR command_line, UINT show_command);
PLATFORM_END_DECLS

#ifdef __cplusplus
namespace platform {
/* Waits until the program a WinExec result names has ended and returns its exit code
 * (128 + the signal for a program killed by one); -1 for a number WinExec did not give or
 * whose end was already reported. For tests and scripted runs. */
PLATFORM_EXPORT int WaitForProgram(UINT instance);
}  // namespace platform
#endif

/* Reports of waits for a shared file that another process holds.
 *
 * A library that tries an open again while another workstation or program holds the file
 * (the retrying open of post-office files) reports each wait here, and the end of the
 * waiting. The program may set a reporter, e.g. to say on its terminal what it waits for;
 * without one nothing is reported. One reporter per process: the layer is one shared
 * instance, so a library loaded by the program reports to the program's reporter. */
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
namespace platform {

struct FileWait {
  const char* path;  /* the DOS path of the file */
  int attempt;       /* the attempt waited for (2 for the first retry) */
  int attempts;      /* attempts in all */
  bool over;         /* the waiting ended: the file opened, or the attempts ran out */
  bool opened;       /* with over: the file opened */
};

using FileWaitReporter = void (*)(const FileWait& wait);

/* Sets the reporter (null for none); answers the one before. */
PLATFORM_EXPORT FileWaitReporter set_file_wait_reporter(FileWaitReporter reporter);
/* Passes the wait to the reporter, when there is one. */
PLATFORM_EXPORT void report_file_wait(const FileWait& wait);

}  // namespace platform
#endif

/*
 * Keeps one process-wide file-wait reporter: setting it returns the previous one, and a report
 * with none set is dropped.
 */
#include "platform/file_waits.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<FileWaitReporter> g_reporter{nullptr};

}  // namespace

FileWaitReporter set_file_wait_reporter(FileWaitReporter reporter) { return g_reporter.exchange(reporter); }

void report_file_wait(const FileWait& wait) {
  if (FileWaitReporter reporter = g_reporter.load()) reporter(wait);
}

}  // namespace platform

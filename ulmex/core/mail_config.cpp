#include "ulmex/core/mail_config.h"

#include <string>

#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "ulmex/core/open_retry.h"

namespace ulmex {
namespace {

Is99Config& Config() {
  static Is99Config config;  // function-local: see ResetCoreState
  return config;
}
int16_t g_status = kMailConfigNotOpened;

// The drive put before a MAILDIR of "\POST": that of is99.cnf when its path names one,
// else the current drive.
char DriveOf(const char* path) {
  if (path[0] && path[1] == ':') return path[0];
  return static_cast<char>('A' + platform::getdisk());
}

}  // namespace

MailConfig::MailConfig(const char* is99_path) {
  ResetMailConfig();
  // Every workstation reads the file at its start: readers deny only writers, so they never
  // lock each other out, and a writer's brief hold is waited out (quietly, as the start
  // has always read it).
  DosFilePtr file(OpenRetry(is99_path, "rt", SH_DENYWR, false));
  if (!file) return;
  std::string text;
  char block[4096];
  size_t n;
  while ((n = platform::fread(block, 1, sizeof block, file.get())) > 0) text.append(block, n);
  Config() = ParseIs99Cnf(text, DriveOf(is99_path));
  g_status = Config().has_node_id && Config().has_mail_dir ? kMailConfigValid : kMailConfigIncomplete;
}

const Is99Config& ThePostOfficeConfig() { return Config(); }
int16_t MailConfigStatus() { return g_status; }

void ResetMailConfig() {
  Config() = Is99Config{};
  g_status = kMailConfigNotOpened;
}

}  // namespace ulmex

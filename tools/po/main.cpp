// ulmex-po: creates and looks after a post office and configures workstations for it.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/common/command_line.h"
#include "tools/po/commands.h"
#include "tools/po/dos_file_access.h"

namespace {

constexpr const char* kUsage =
    "usage: ulmex-po COMMAND ...\n"
    "  init DIR --node AAA [--connect BBB ...] [--remote CCC:BBB ...]\n"
    "      create a post office in DIR for node AAA\n"
    "  user add DIR NAME --password P [--checksum] [--expires YYYYMMDD]\n"
    "  user remove DIR NAME\n"
    "  user list DIR\n"
    "      keep the users of the post office in DIR\n"
    "  workstation --user NAME --password P --post-office DIR --local DIR\n"
    "      configure the workstation named by ULMEX_ROOT for NAME\n"
    "  check DIR [--json]\n"
    "      report damage in the mailbox files (exit 1 when there is some); changes nothing\n"
    "DIR arguments are host directories; they are reached through the drive map of ULMEX_ROOT.\n";

bool WantsHelp(const po::Args& args) {
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const po::Args all(argv + 1, argv + argc);
  if (all.empty() || WantsHelp(all)) {
    std::fputs(kUsage, all.empty() ? stderr : stdout);
    return all.empty() ? 2 : 0;
  }
  const po::Args args(all.begin() + 1, all.end());
  try {
    if (all[0] == "init") return po::RunInit(args);
    if (all[0] == "user") return po::RunUser(args);
    if (all[0] == "workstation") return po::RunWorkstation(args);
    if (all[0] == "check") return po::RunCheck(args);
    throw tools::UsageError("unknown command " + all[0]);
  } catch (const tools::UsageError& error) {
    std::fprintf(stderr, "ulmex-po: %s\n%s", error.what(), kUsage);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ulmex-po: %s\n", error.what());
    return 1;
  }
}

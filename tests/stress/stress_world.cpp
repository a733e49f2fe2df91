/*
 * Builds a fresh post office for a stress run. It initialises the office with the admin tool, then
 * for each workstation registers a user, lays out its directories and sets the workstation up.
 * Setup stops with an exception at the first tool that fails. Each StressWorkstation keeps the
 * names, paths and address that the rounds and the audit use later.
 */
#include "stress_world.h"

#include <cctype>
#include <stdexcept>

#include "tool_process.h"

namespace stress {
namespace {

namespace fs = std::filesystem;

// Six users first (lower case and 7 letters long among them), then as many as asked for.
std::string UserName(int index) {
  // Names past the sixth come from the index: index 6 gives user7.
  static const char* const kNames[] = {"ivanova", "PETROV", "kuzmina", "Li", "o-neil", "SIDOROV"};
  if (index < 6) return kNames[index];
  return "user" + std::to_string(index + 1);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// On a non-zero exit this throws with the program, its first argument and both outputs, so setup
// stops at the first failure.
void Run(const std::string& program, const std::vector<std::string>& args, const fs::path& machine_root,
         const fs::path& scratch) {
  const ToolResult run = RunTool(program, args, machine_root, scratch);
  if (run.status != 0)
    throw std::runtime_error(program + " " + (args.empty() ? "" : args[0]) + " failed: " + run.err + run.out);
}

}  // namespace

StressWorld::StressWorld(int workstations, const std::string& share_url, const fs::path& share_dir)
    : share_url_(share_url), share_dir_(share_dir) {
  // The admin directories must exist before init runs with them as machine root and scratch.
  fs::create_directories(admin_root());
  const fs::path admin_scratch = root() / "admin scratch";
  fs::create_directories(admin_scratch);
  Run("ulmex-po", {"init", post_office_arg(), "--node", kNode, "--connect", kRemoteNode}, admin_root(),
      admin_scratch);
  for (int i = 0; i < workstations; ++i) {
    StressWorkstation ws;
    ws.index = i;
    ws.user = UserName(i);
    ws.password = "pw" + std::to_string(i + 1);
    // The box name is the user in upper case; o-neil becomes O-NEIL.
    ws.box_name = Upper(ws.user);
    // Every other workstation writes its correspondents' names in lower case.
    ws.address = (i % 2 ? Upper(ws.user) : ws.user) + "." + (i % 2 ? "AAA" : "aaa");
    ws.machine_root = root() / ("workstation " + std::to_string(i + 1));
    ws.local_mail = ws.machine_root / "local mail";
    ws.outbox = ws.machine_root / "out box";
    ws.inbox = ws.machine_root / "in box";
    ws.scratch = ws.machine_root / "scratch";
    // Only a path; no journal file is created here.
    ws.journal = root() / ("journal " + std::to_string(i + 1) + ".txt");
    for (const fs::path& dir : {ws.machine_root, ws.outbox, ws.inbox, ws.scratch}) fs::create_directories(dir);
    // The user is added first, then the workstation is set up with the same name and password.
    Run("ulmex-po", {"user", "add", post_office_arg(), ws.user, "--password", ws.password}, admin_root(),
        admin_scratch);
    Run("ulmex-po",
        {"workstation", "--user", ws.user, "--password", ws.password, "--post-office", post_office_arg(),
         "--local", ws.local_mail.string()},
        ws.machine_root, ws.scratch);
    // Any failed setup throws before this point, so only fully set-up workstations are kept.
    workstations_.push_back(ws);
  }
}

}  // namespace stress

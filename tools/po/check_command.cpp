// ulmex-po check DIR [--json] [--repair [--yes]]: exit 0 when the post office is sound (or
// mended), 1 when damage was found (and left).
#include <cstdio>
#include <string>

#include "tools/common/command_line.h"
#include "tools/common/json_text.h"
#include "tools/po/commands.h"
#include "platform/terminal_input.h"
#include "tools/po/post_office_check.h"
#include "tools/po/post_office_repair.h"
#include "tools/po/post_office_shutout.h"

namespace po {
namespace {

// "1 record", "2 records".
std::string Count(size_t count, const char* one, const char* many) {
  // Picks the singular word for exactly one, so the summary reads "1 box" but "0 boxes".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintText(const CheckReport& report) {
  for (const Problem& p : report.problems) {
    std::printf("%s: %s", p.kind.c_str(), p.file.c_str());
    // A negative offset means the problem has no byte position, so none is printed.
    if (p.offset >= 0) std::printf(" at byte %lld", static_cast<long long>(p.offset));
    std::printf(": %s\n", p.detail.c_str());
  }
  // Prints a summary line such as "3 records, 1 box with 2 entries, 0 stored files: clean", or
  // DAMAGED when any problem was found.
  std::printf("%s, %s with %s, %s: %s\n", Count(report.records, "record", "records").c_str(),
              Count(report.boxes, "box", "boxes").c_str(), Count(report.entries, "entry", "entries").c_str(),
              Count(report.stored_files, "stored file", "stored files").c_str(),
              report.problems.empty() ? "clean" : "DAMAGED");
}

}  // namespace

// --repair: the check of a post office held shut, what will be mended, the user's yes, the
// mending, and a check again.
int Repair(const PostOfficePaths& paths, bool yes) {
  // The shut-out object lives until Repair returns, so the first check, the mending and the second
  // check all run while it is held.
  const PostOfficeShutOut shut(paths);
  const CheckReport report = CheckPostOffice(paths);
  PrintText(report);
  const std::vector<RepairStep> steps = PlanRepair(report);
  // Damage that no step can mend gives a note and exit 1, while a clean post office gives exit 0.
  if (steps.empty()) {
    if (!report.problems.empty()) std::printf("nothing of this can be mended by --repair\n");
    return report.problems.empty() ? 0 : 1;
  }
  std::printf("--repair will:\n");
  for (const RepairStep& step : steps) std::printf("  %s\n", step.action.c_str());
  if (!yes) {
    // Without --yes, and with no terminal to ask, nothing is mended, so a script never hangs
    // waiting for an answer.
    if (!platform::stdin_is_terminal()) {
      std::printf("nothing changed: give --yes to mend without being asked\n");
      return 1;
    }
    std::printf("mend? [y/N] ");
    // The prompt has no line end, so stdout is flushed before reading the answer.
    std::fflush(stdout);
    char answer[16] = {};
    // Only an answer starting with y or Y counts as yes; end of input or an empty line means no.
    if (std::fgets(answer, sizeof answer, stdin) == nullptr || (answer[0] != 'y' && answer[0] != 'Y')) {
      std::printf("nothing changed\n");
      return 1;
    }
  }
  // CarryOut returns how many steps were mended, so "mended 2 of 3" shows that some steps did not
  // work.
  std::printf("mended %zu of %zu\n", CarryOut(paths, steps), steps.size());
  // The exit status comes from this second check, not from the count of mended steps.
  const CheckReport after = CheckPostOffice(paths);
  std::printf("checked again:\n");
  PrintText(after);
  return after.problems.empty() ? 0 : 1;
}

int RunCheck(const Args& args) {
  // The check command takes no option with a value, only the three flags.
  const tools::CommandLine line(args, {.with_value = {}, .flags = {"--json", "--repair", "--yes"}, .repeatable = {}});
  line.expect_operands(1, "one post-office directory");
  // The repair dialogue prints text and asks questions, so it cannot be mixed with JSON output.
  if (line.flag("--repair") && line.flag("--json")) throw tools::UsageError("--repair prints text only, not --json");
  if (line.flag("--yes") && !line.flag("--repair")) throw tools::UsageError("--yes goes with --repair");
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  if (line.flag("--repair")) return Repair(paths, line.flag("--yes"));
  const CheckReport report = CheckPostOffice(paths);
  if (line.flag("--json")) {
    nlohmann::json problems = nlohmann::json::array();
    for (const Problem& p : report.problems) {
      nlohmann::json item = {{"kind", p.kind}, {"file", p.file}, {"detail", p.detail}};
      // In JSON, a missing byte position is null rather than a negative number.
      item["offset"] = p.offset >= 0 ? nlohmann::json(p.offset) : nlohmann::json(nullptr);
      problems.push_back(item);
    }
    tools::PrintJson({{"clean", report.problems.empty()},
                      {"records", report.records},
                      {"boxes", report.boxes},
                      {"entries", report.entries},
                      {"stored_files", report.stored_files},
                      {"problems", problems}});
  } else {
    PrintText(report);
  }
  return report.problems.empty() ? 0 : 1;
}

}  // namespace po

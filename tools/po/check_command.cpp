// ulmex-po check DIR [--json]: exit 0 when the post office is sound, 1 when damage was found.
#include <cstdio>
#include <string>

#include "tools/common/command_line.h"
#include "tools/common/json_text.h"
#include "tools/po/commands.h"
#include "tools/po/post_office_check.h"

namespace po {
namespace {

// "1 record", "2 records".
std::string Count(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int RunCheck(const Args& args) {
  const tools::CommandLine line(args, {.with_value = {}, .flags = {"--json"}, .repeatable = {}});
  line.expect_operands(1, "one post-office directory");
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  const CheckReport report = CheckPostOffice(paths);
  if (line.flag("--json")) {
    nlohmann::json problems = nlohmann::json::array();
    for (const Problem& p : report.problems) {
      nlohmann::json item = {{"kind", p.kind}, {"file", p.file}, {"detail", p.detail}};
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
    for (const Problem& p : report.problems) {
      std::printf("%s: %s", p.kind.c_str(), p.file.c_str());
      if (p.offset >= 0) std::printf(" at byte %lld", static_cast<long long>(p.offset));
      std::printf(": %s\n", p.detail.c_str());
    }
    std::printf("%s, %s with %s, %s: %s\n", Count(report.records, "record", "records").c_str(),
                Count(report.boxes, "box", "boxes").c_str(), Count(report.entries, "entry", "entries").c_str(),
                Count(report.stored_files, "stored file", "stored files").c_str(),
                report.problems.empty() ? "clean" : "DAMAGED");
  }
  return report.problems.empty() ? 0 : 1;
}

}  // namespace po

// ulmex-po compact DIR: MAIL.BOX without the records of letters that are over, every box's
// positions to match (mail_box_compaction.h).
#include <cstdio>
#include <string>

#include "tools/common/command_line.h"
#include "tools/po/commands.h"
#include "tools/po/mail_box_compaction.h"

namespace po {

int RunCompact(const Args& args) {
  // Compaction takes no options, only the post-office directory.
  const tools::CommandLine line(args, {.with_value = {}, .flags = {}, .repeatable = {}});
  line.expect_operands(1, "one post-office directory");
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  const CompactionReport report = CompactPostOffice(paths);
  // The report tells whether an earlier compaction that had been cut off was completed before this
  // run.
  if (report.finished_cut_switch) std::printf("a compaction cut off earlier was finished first\n");
  // Nothing was dropped when the record count is unchanged and no damaged stretch was removed;
  // this is still a success.
  if (report.records_after == report.records_before && report.damaged_stretches == 0) {
    std::printf("MAIL.BOX: %zu records, none of them can go: nothing changed\n", report.records_before);
    return 0;
  }
  std::printf("MAIL.BOX: %zu of %zu records kept, %lld bytes now (%lld before)", report.records_after,
              report.records_before, static_cast<long long>(report.bytes_after),
              static_cast<long long>(report.bytes_before));
  // The damaged stretches dropped are reported only when there were some.
  if (report.damaged_stretches > 0) std::printf(", %zu damaged stretches dropped", report.damaged_stretches);
  std::printf("; %zu box files rewritten\n", report.boxes_rewritten);
  return 0;
}

}  // namespace po

// What `ulmex-po check --repair` mends of the damage a check found: a stored file that no
// waiting record names is deleted; an entry that points at no record of MAIL.BOX (or whose
// marker is damaged) is marked deleted, as a user's delete marks it. Other damage (a damaged
// or cut record, a missing stored file, a torn box end) is left for the administrator.
#pragma once

#include <string>
#include <vector>

#include "tools/po/post_office_check.h"

namespace po {

struct RepairStep {
  const Problem* problem;
  std::string action;  // plain words: what will be done
};

// The steps that mend what the report found, in the report's order.
std::vector<RepairStep> PlanRepair(const CheckReport& report);

// Carries the steps out; the post office must be shut (post_office_shutout.h). Each step
// checks first that the file is still as the check found it. Returns the number done;
// ToolError when a file cannot be changed.
size_t CarryOut(const PostOfficePaths& paths, const std::vector<RepairStep>& steps);

}  // namespace po

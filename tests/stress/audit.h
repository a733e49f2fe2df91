// The independent reading after a round: the journals of the workstation processes set
// against the post office's files as they lie (MAIL.BOX, the users' boxes, the node box,
// the stored files, the workstations' local boxes), every disagreement counted under the
// check it fails, with a few examples each.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "journal.h"
#include "stress_world.h"

namespace stress {

// Which figure a failed check counts toward: letters (or files) lost, letters present or
// taken twice, stored files left behind, records still waiting though complete, and every
// other fault (failed commands, damaged files, wrong marks, wrong names).
enum class Weight { kLost, kDuplicated, kStranded, kPendingComplete, kOther };

struct Finding {
  Weight weight = Weight::kOther;
  size_t count = 0;
  std::vector<std::string> examples;  // the first few
};

struct Figures {
  size_t sends = 0, sends_done = 0, sends_failed = 0, sends_cut = 0;
  size_t records = 0, records_pending = 0, packed_files = 0, plain_files = 0;
  size_t receives_done = 0, receives_failed = 0, deletes_done = 0, deletes_failed = 0, actions_cut = 0, deletes_cut = 0;
  size_t lists_failed = 0, kills = 0, incarnations = 0;
  size_t check_problems = 0, check_explained = 0;  // of ulmex-po check
  size_t lost = 0, duplicated = 0, stranded = 0, pending_complete = 0, other = 0;
};

struct AuditReport {
  Figures figures;
  std::map<std::string, Finding> findings;  // by check

  void Add(const std::string& check, Weight weight, const std::string& example, size_t count = 1);
  std::string FiguresText() const;
  std::string FindingsText() const;
};

struct AuditOptions {
  bool kills = false;  // processes were killed: operations cut short are judged as such
  size_t kill_count = 0;
  // What ulmex-po check --json printed. Its problems are judged against what the kills can
  // explain: a record or box entry cut short by a killed append. Everything else goes into
  // the report.
  std::string check_json;
  // Tokens of the letters that ulmex list showed each user (by the NAME of NAME.BOX) at the
  // end: every letter waiting in the box file, and no other.
  std::map<std::string, std::vector<std::string>> listed;
  // The file server was out of reach at times (a link cut, a server restarted): a program that
  // failed then is no fault by itself; what it left in the files is judged as ever.
  bool outages = false;
};

AuditReport Audit(const StressWorld& world, const Journal& journal, const AuditOptions& options);

}  // namespace stress

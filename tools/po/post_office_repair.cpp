/*
 * Turns the problems a check reported into repair steps and carries them out on the post office's
 * files. PlanRepair keeps two kinds. An orphan stored file under MAILFIL becomes a deletion. A
 * dangling entry, or a damaged entry whose detail mentions its marker, becomes a rewrite of that
 * entry's marker byte, but only when its byte offset is known. Each step points into the report,
 * so the report must stay alive until CarryOut has run. CarryOut takes the steps in order and
 * counts only those it actually performed.
 */
#include "tools/po/post_office_repair.h"

#include <cstdio>
#include <string>

#include "platform/dos_files.h"
#include "tools/po/dos_file_access.h"
#include "formats/box_entry_codec.h"

namespace po {
namespace {

// Report file names are relative to MAILDIR, so a stored file shows up as "MAILFIL\m000012.fil".
constexpr const char* kStoredPrefix = "MAILFIL\\";

bool IsStoredFile(const Problem& problem) { return problem.file.rfind(kStoredPrefix, 0) == 0; }

}  // namespace

std::vector<RepairStep> PlanRepair(const CheckReport& report) {
  std::vector<RepairStep> steps;
  for (const Problem& problem : report.problems) {
    // An orphan file outside MAILFIL gets no step, and neither does an entry whose offset is
    // negative.
    if (problem.kind == "orphan-file" && IsStoredFile(problem))
      steps.push_back({&problem, "delete " + problem.file + " (no waiting letter names it)"});
    else if ((problem.kind == "dangling-entry" || (problem.kind == "damaged-entry" && problem.detail.find("marker") != std::string::npos)) &&
             problem.offset >= 0)
      steps.push_back({&problem, "mark the entry of " + problem.file + " at byte " + std::to_string(problem.offset) +
                                     " deleted (" + problem.detail + ")"});
  }
  return steps;
}

size_t CarryOut(const PostOfficePaths& paths, const std::vector<RepairStep>& steps) {
  size_t done = 0;
  for (const RepairStep& step : steps) {
    const Problem& problem = *step.problem;
    if (problem.kind == "orphan-file") {
      // Strips the prefix and joins the rest to the stored-files directory: "MAILFIL\m000012.fil"
      // becomes stored_files() + "\m000012.fil".
      const std::string path = DosJoin(paths.stored_files(), problem.file.substr(std::char_traits<char>::length(kStoredPrefix)));
      // A failed unlink still counts as done when the file is gone anyway, for example deleted
      // meanwhile.
      if (platform::unlink(path.c_str()) != 0 && DosExists(path)) throw ToolError("cannot delete " + NameForMessages(path));
      ++done;
      continue;
    }
    const std::string box = DosJoin(paths.mail_dir, problem.file);
    const DosHandle file = OpenForUpdate(box);
    // The marker's absolute position is the entry's start plus the marker's place within an entry.
    const auto marker_at = static_cast<long>(problem.offset + envelopes::kBoxEntryMarkerOffset);
    // Only an entry still as found: whole, and not deleted meanwhile.
    char entry[envelopes::kBoxEntrySize];
    // A step skipped here is not counted in the returned number.
    if (platform::lseek(file.get(), static_cast<long>(problem.offset), SEEK_SET) != static_cast<long>(problem.offset) ||
        platform::read(file.get(), entry, sizeof entry) != static_cast<int>(sizeof entry) ||
        entry[envelopes::kBoxEntryMarkerOffset] == envelopes::kEntryDeleted)
      continue;
    WriteAt(file, marker_at, std::string(1, static_cast<char>(envelopes::kEntryDeleted)), box);
    ++done;
  }
  return done;
}

}  // namespace po

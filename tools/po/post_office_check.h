// Consistency check of a post office's mailbox files, read-only:
// - MAIL.BOX is walked record by record from its start; a record that fails its checks
//   (or whose position field is not where it lies) is reported, and the walk goes on at the
//   next record that holds its own position;
// - every entry of every .BOX file must be live ("D" deleted entries are fine) and point at
//   the start of a whole record with the same stamp;
// - a record still waiting for recipients (kind 11) must have all its stored files, and
//   every stored file m<nnnnnn>.fil must be named by such a record;
// - entries must be of a kind and status a box of the post office holds;
// - freg.dbf must be readable as the user registry.
// MAIL.BOX is read in parts: the memory needed is bounded by its largest record, not its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/po/post_office_layout.h"

namespace po {

struct Problem {
  // "damaged-record", "damaged-entry", "unknown-entry", "dangling-entry", "orphan-file", "missing-file",
  // "unreadable-registry"
  std::string kind;
  std::string file;    // the file the problem is in (name within MAILDIR)
  int64_t offset = -1; // byte position in that file, or -1
  std::string detail;  // plain words
};

struct CheckReport {
  size_t records = 0, boxes = 0, entries = 0, stored_files = 0;
  std::vector<Problem> problems;
};

CheckReport CheckPostOffice(const PostOfficePaths& paths);

}  // namespace po

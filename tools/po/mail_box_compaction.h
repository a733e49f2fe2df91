// ulmex-po compact: MAIL.BOX without the records nobody needs any more, and every box's
// positions to match.
//
// A record may go when its letter is over: all recipients done (kind 13) or closed (14),
// none of its stored files left in MAILFIL, and no live entry of any box (users' boxes, the
// broadcast box, node boxes, pending ".ADD"/".ADM" entries) pointing at it. Stretches of
// MAIL.BOX that are no record (closed off after a crash) go too. Everything else is copied
// byte for byte, with its position field set to where it now stands.
//
// Every workstation is kept out while it runs: the tool holds MAIL.LOC, which refuses every
// log-on, and refuses to start while anybody is logged on (a user's ".LOC" file held open).
// The new files are built in MAILDIR\COMPACT.NEW\ and switched in by a journal
// (formats/compaction_switch.h), so a kill at any moment leaves the old post office or
// the new one.
#pragma once

#include <cstdint>
#include <string>

#include "tools/po/post_office_layout.h"

namespace po {

struct CompactionReport {
  size_t records_before = 0, records_after = 0, damaged_stretches = 0, boxes_rewritten = 0;
  int64_t bytes_before = 0, bytes_after = 0;
  bool finished_cut_switch = false;  // a switch cut off earlier was finished first
};

// ToolError when somebody is logged on, the post office is held by another program, a live
// entry points where no whole record begins (run check), or a file cannot be read or
// written; the post office is then as it was.
CompactionReport CompactPostOffice(const PostOfficePaths& paths);

}  // namespace po

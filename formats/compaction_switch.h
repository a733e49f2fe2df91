// The switch from a post office's mailbox files to their compacted versions (ulmex-po
// compact), made so that a crash at any moment leaves either the old files or the new ones.
//
// The compaction writes the new files into MAILDIR\COMPACT.NEW\ under their own names and
// commits them. The decision is the rename of its journal into MAILDIR\COMPACT.JNL: one line
// "file NAME" per file to replace, then "switch". From then on the switch only goes forward:
// each old file is moved into COMPACT.OLD\, the new one takes its place; then the journal
// is deleted, then the two directories. Every step can be made again, so a switch cut off is
// finished by the next compaction or by the next log-on of any workstation, which holds
// MAIL.LOC meanwhile. Without a journal, COMPACT.NEW\ is an unfinished build: it is removed.
#pragma once

#include <string>
#include <vector>

namespace ulmex {

inline constexpr const char* kCompactJournal = "COMPACT.JNL";
inline constexpr const char* kCompactNewDir = "COMPACT.NEW";
inline constexpr const char* kCompactOldDir = "COMPACT.OLD";

// Whether a switch waits to be finished in the post-office directory `mail_dir` (DOS path,
// without a trailing "\").
bool CompactionSwitchPending(const std::string& mail_dir);

// With the post office held (MAIL.LOC), finishes a switch whose journal is there, or
// removes the files of a compaction cut off before its journal. True when the post office's
// files are whole again (old or new); false when a file could not be moved (held open by
// another program, or the directory cannot be written), the journal then stays.
bool FinishCompactionSwitch(const std::string& mail_dir);

// The journal's text for the files to replace.
std::string CompactionJournalText(const std::vector<std::string>& files);

// The first log-on of a workstation (directory ends in "\"): a switch cut off is finished
// first, with MAIL.LOC held against every other log-on. False when it cannot be finished now
// (the log-on is refused and tried again later).
bool FinishCutOffCompaction(const std::string& directory);

}  // namespace ulmex

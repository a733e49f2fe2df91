// Box entries that wait in the user's ".ADD" file (post-office directory) until the user
// logs on; the log-on that makes the user present appends them to the user's ".BOX".
//
// Other programs may append to the ".ADD" file at any moment, so it is first taken aside
// under a name of its own (user + ".ADM"); what arrives afterwards makes a new ".ADD" for
// the next log-on. Before the first byte is appended, a journal (user + ".ADJ") records
// the length of the ".BOX"; a merge that was cut off (a crash, a full disk) leaves both
// files, and the next log-on compares the box from that length on with the entries aside
// and appends only what is missing, so no entry, and no part of one, arrives twice.
// Entries are written in whole 13-byte entries, one write per chunk.
#pragma once

#include <string>

namespace ulmex {

// directory ends in "\". Errors leave the files for the next log-on.
void MergePendingEntries(const std::string& directory, const std::string& user);

}  // namespace ulmex

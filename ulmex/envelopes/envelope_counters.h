// Stamps and stored-file names that are unique across every workstation of a post office
// (or every program of one workstation, for the local mail directory).
//
// Each directory holds its counter file (date.rec, FILES.REC), which a program holds
// exclusively (SH_DENYRW) while it reads and rewrites it. Stored files are created
// exclusively, so two workstations that drew the same number still never share a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "ulmex/core/time_stamp.h"

namespace envelopes {

// The next stamp no program using `mail_dir`\date.rec issued before, never earlier than the
// clock. Without a usable date.rec it is the current time. True when date.rec holds it now,
// so that no other program issues it again (false: it could not be opened or rewritten).
bool NewEnvelopeStampIn(const std::string& mail_dir, ulmex::TimeStamp& stamp);

// In-memory state of the stored-file numbering of one file directory.
struct StoredFileCounter {
  int32_t current = 1;       // counts on from here; starts at 1 when the library is loaded
  bool counter_failed = false;  // FILES.REC could not be opened during this naming
};

// The next number after `current`, raised past the one stored in `mail_dir`\FILES.REC and
// written back there. Without FILES.REC it still counts, from `current`.
int32_t NextFileCounterIn(const std::string& mail_dir, StoredFileCounter& counter, int32_t current);

// A caller that must not leave stored files behind when it dies is told of each one before
// anything else happens: kMayBeMade before the create of a number drawn from FILES.REC (no
// one else's, so a process killed during the create, or a create whose answer was lost,
// leaves the name noted), or right after the create of any other number; kNotMade when a
// create told of before failed (the name is someone else's, or nothing was made).
enum class StoredFileEvent { kMayBeMade, kNotMade };
using CreatedFileNotice = std::function<void(const std::string& path, StoredFileEvent event)>;

// Creates a new empty stored file `mail_dir`\MAILFIL\mNNNNNN.fil and returns its path, or
// an empty string after 21 failed creations. `wait_for_peers` keeps the file visible for
// 200 ms before it is handed out (post-office directory). `number` (7 bytes, may be null)
// receives the six digits ("999999" on failure).
std::string NewStoredFileNameIn(const std::string& mail_dir, StoredFileCounter& counter, bool wait_for_peers,
                                char* number, const CreatedFileNotice& created = {});

// The forms the library uses: local flag 1 for the local mail directory, 0 for the
// post-office directory.
ulmex::TimeStamp* NewEnvelopeStamp(ulmex::TimeStamp* destination, int local);
int32_t NextFileCounter(int32_t current, int local);
// Copies the path into destination (size bytes) and returns it, or null.
char* NewStoredFileName(char* destination, size_t size, int local, char* number,
                        const CreatedFileNotice& created = {});

}  // namespace envelopes

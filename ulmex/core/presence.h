// The presence file: while a workstation is logged on to the post office its programs keep
// the user's ".LOC" file in the post-office directory open (the one that made it denying
// others write access), so a second workstation that logs on under the same name cannot
// replace it and is refused.
// All programs of one workstation share the one log-on (presence.cpp tells how). A file
// nobody holds open (left by a workstation that died) is simply replaced.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ulmex {

constexpr int kPresent = 0;
constexpr int kNameInUse = -1;        // the user's presence file is held by someone else
constexpr int kPresenceNotCreated = -2;  // it could not be created or reopened
constexpr int kAlreadyPresent = -3;   // this library already holds a presence file
constexpr int kPostOfficeLocked = -4;  // MAIL.LOC is held: nobody may log on

// Longest presence path (the buffer of 80 bytes that holds it).
constexpr size_t kMaxPresencePath = 79;

// Marks the user present, or joins the presence of another program of this workstation.
// directory ends in "\". The log-on that creates the presence file also appends the user's
// pending ".ADD" entries to the user's ".BOX" file (pending_entries.h).
int Mail_Enter(const char* directory, const char* name, uint8_t kind, int32_t count, uint8_t channel,
               const char* channel_name);
// Closes the presence file if open; the last program of the workstation to log off deletes
// it. Without a presence of its own, deletes the file the last Mail_Enter named (when
// nobody holds it).
int Mail_Exit();
// True while the presence file is open.
bool PresenceHeld();
// A fresh load: closes the presence file without deleting it.
void ResetPresence();

}  // namespace ulmex

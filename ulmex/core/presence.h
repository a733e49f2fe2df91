// The presence file: while this library is logged on to the post office it keeps the
// user's ".LOC" file in the post-office directory open, denying others write access, so a
// second workstation that logs on under the same name cannot replace it and is refused.
// A file nobody holds open (left by a workstation that died) is simply replaced.
#ifndef ULMEX_CORE_PRESENCE_H
#define ULMEX_CORE_PRESENCE_H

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

// Marks the user present. directory ends in "\". Also appends the user's pending ".ADD"
// file to the user's ".BOX" file and deletes it.
int Mail_Enter(const char* directory, const char* name, uint8_t kind, int32_t count, uint8_t channel,
               const char* channel_name);
// Closes the presence file if open and deletes the file that the last Mail_Enter named.
int Mail_Exit();
// True while the presence file is open.
bool PresenceHeld();
// A fresh load: closes the presence file without deleting it.
void ResetPresence();

}  // namespace ulmex

#endif

// Whole-file copy used for the stored files of envelopes, with its own messages to the user.
#pragma once

namespace ulmex {

constexpr int kCopyOk = 1;
constexpr int kCopySourceNotOpened = -1;   // message shown
constexpr int kCopyDestNotCreated = -2;    // message shown; also a destination that is the source
constexpr int kCopyReadError = -3;         // destination deleted, no message
constexpr int kCopyWriteError = -4;        // destination deleted, no message

// Copies src_file (opened denying writes to others) over dest_file in blocks of 16 KiB.
// Names are in the DOS code page. With `commit`, the copy has reached the disk when the call
// succeeds (a failed commit counts as a write error).
int CopyFile(const char* dest_file, const char* src_file, bool commit = false);

}  // namespace ulmex

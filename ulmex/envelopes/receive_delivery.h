// Putting the files of a received envelope into the session's receive directory: each file
// gets a new name M??????.FIL there, a packed one unpacked by the archiver first. Either
// every file of the envelope arrives, or none does.
//
// The archiver writes the file under its own name, overwriting what has that name, so it
// works in a scratch directory U??????.TMP of its own inside the receive directory
// (scratch_directories.h); one whose process died is removed by the next delivery into that
// directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ulmex/envelope.h"

namespace envelopes {

// Told of each file put into the receive directory, before anything else happens.
using DeliveredFileNotice = std::function<void(const std::string& path)>;

// The full path of each file item's delivered file, in item order; nothing when some file
// could not be delivered (a refused name, a missing stored file, an archive without the
// file, a receive directory that is missing or cannot be written), and then every file
// this call put there is removed again. The items' stored files are names in the local file
// directory.
std::optional<std::vector<std::string>> DeliverFiles(const EMENVELOPE& envelope, const char* receive_dir,
                                                     const DeliveredFileNotice& notice);
// The same with the stored files taken from `stored_dir` (the post office's file directory
// for a look at a letter that is not received).
std::optional<std::vector<std::string>> DeliverFilesFrom(const EMENVELOPE& envelope, const std::string& stored_dir,
                                                         const char* receive_dir, const DeliveredFileNotice& notice);

}  // namespace envelopes

// Putting the files of a received envelope into the session's receive directory: each file
// gets a new name M??????.FIL there, a packed one unpacked by the archiver first. Either
// every file of the envelope arrives, or none does.
//
// Every file is made in a scratch directory U??????.TMP of its own inside the receive
// directory (the archiver writes the file under its own name, overwriting what has that
// name), and renamed from there to its M??????.FIL name
// (scratch_directories.h); one whose process died is removed by the next delivery into that
// directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ulmex/envelope.h"

namespace envelopes {

// Told of each file put into the receive directory: "delivering" with "NAME|SOURCE" before
// the rename of SOURCE that may put it there under NAME (a cut receive that finds SOURCE gone
// and NAME there knows the file as its own), and "delivered" with its path once it is there.
using DeliveredFileNotice = std::function<void(std::string_view key, const std::string& value)>;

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

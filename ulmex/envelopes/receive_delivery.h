// Putting the files of a received envelope into the session's receive directory: each file
// gets a new name M??????.FIL there, a packed one unpacked by the archiver first. Either
// every file of the envelope arrives, or none does.
//
// The archiver writes the file under its own name, overwriting what has that name, so it
// works in a scratch directory U??????.TMP of its own inside the receive directory. The
// process that made a scratch directory holds the file "receiving.owner" in it open, denied
// to everybody else, for as long as it works there; a scratch directory older than a minute
// whose owner file anybody can open, or that has none (its process has died), is removed by
// the next delivery into that directory.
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

// Removes the scratch directories in the receive directory that no living process owns.
void RemoveAbandonedScratch(const char* receive_dir);

// The name of the owner file of a scratch directory.
inline constexpr const char* kScratchOwnerFile = "receiving.owner";

}  // namespace envelopes

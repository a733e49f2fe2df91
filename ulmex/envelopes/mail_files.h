// Paths of the files in the post-office directory and in the local mail directory, joined
// only from plain names (envelope_names.h). Without the directory in the settings a path
// is empty, so that opening it fails instead of reaching a file of the current directory.
#pragma once

#include <string>
#include <string_view>

#include "ulmex/envelopes/envelope_names.h"

namespace envelopes {

// The name in the directory.
std::string JoinName(std::string_view directory, const PlainName& name);
std::string JoinName(std::string_view directory, FixedName name);

// Files of the post-office directory (MAIL.BOX, the boxes) and of the local mail directory
// (LOCAL.BOX, LMAIL.BOX).
std::string PostOfficeFile(const PlainName& name);
std::string PostOfficeFile(FixedName name);
std::string LocalMailFile(FixedName name);

// The logged-on user's box in the post office; empty when the configured name is not a
// plain name.
std::string UserBoxPath();

// A stored file's path: the directory's MAILFIL\m<number>.fil.
std::string StoredFilePathIn(std::string_view directory, const PlainName& number);

}  // namespace envelopes

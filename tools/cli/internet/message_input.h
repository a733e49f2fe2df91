// A message as a program hands it to sendmail or a delivery agent: standard input copied
// into a file (so that a message of any size is read from disk), up to the end or, unless
// told otherwise, up to a line holding a single ".".
#pragma once

#include <cstddef>
#include <string>

namespace cli::internet {

struct MessageInput {
  std::string path;
  bool too_deep = false;  // the message names more multiparts than any sound one
};

// Whether a message's text names more multiparts than any sound message: the parser would
// have to go deeper than is safe.
bool NamesTooManyMultiparts(const char* text, size_t size);

// Copies standard input into `path`. Throws std::runtime_error when it cannot be written.
MessageInput CopyStandardInput(const std::string& path, bool dot_ends);

}  // namespace cli::internet

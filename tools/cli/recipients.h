// The recipients of a letter as the user names them on the command line, resolved through
// the address book as the selection dialog would give them: an address as it stands
// (NAME.NODE, GATEWAY.NODE\address), an addressee's description, or a group's name, which
// stands for every addressee in it at every depth. Needs a started session.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The address texts (UTF-8), each once, in the order named. Throws std::runtime_error for a
// name the address book does not hold, or a gateway.
std::vector<std::string> ResolveRecipients(const std::vector<std::string>& named);

}  // namespace cli

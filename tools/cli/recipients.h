// The recipients of a letter as the user names them on the command line, resolved through
// the address book as the selection dialog would give them: an address as it stands
// (NAME.NODE, GATEWAY.NODE\address), an addressee's description, or a group's name, which
// stands for every addressee in it at every depth. A description is found without regard to
// letter case (Cyrillic included); one written exactly as typed wins over the others. Needs a
// started session.
#pragma once

#include <string>
#include <vector>

#include "tools/cli/address_items.h"

namespace cli {

// The address texts (UTF-8), each once, in the order named. Throws std::runtime_error for a
// name the address book does not hold, or a gateway.
std::vector<std::string> ResolveRecipients(const std::vector<std::string>& named);

// The whole address book, for finding records by their description.
class AddressBook {
 public:
  AddressBook();
  // The group, individual or external addressee described by the text (UTF-8), or null.
  // Throws std::runtime_error when several are.
  const EMADDRESSITEM* Described(const std::string& text) const;

 private:
  LibraryAddressArray all_;
};

}  // namespace cli

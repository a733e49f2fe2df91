#include "tools/cli/recipients.h"

#include <algorithm>
#include <stdexcept>

#include "platform/codepage.h"
#include "tools/cli/address_items.h"
#include "tools/cli/address_output.h"

namespace cli {

namespace {

void AddOnce(std::vector<std::string>& to, const std::string& address) {
  if (std::find(to.begin(), to.end(), address) == to.end()) to.push_back(address);
}

// An individual or external addressee whose description is the text, from the whole book.
std::vector<std::string> AddresseesNamed(const std::string& dos) {
  LibraryAddressArray all;
  std::vector<std::string> found;
  if (EMLADDRESSLIST(all.out()) != 0) return found;
  for (int i = 0; all.get() && i < all.get()->count; ++i) {
    const EMADDRESSITEM& item = *all.get()->items[i];
    if ((item.kind == EML_ADDR_INDIVIDUAL || item.kind == EML_ADDR_EXTERNAL) && item.name && dos == item.name)
      AddOnce(found, Text(item.address));
  }
  return found;
}

}  // namespace

std::vector<std::string> ResolveRecipients(const std::vector<std::string>& named) {
  std::vector<std::string> addresses;
  for (const std::string& name : named) {
    ClientAddressItems typed;
    typed.Add(name);
    LibraryAddressArray completed;
    if (EMLFILLUSERINFO(typed.array(), completed.out()) != 0 || !completed.get() || completed.get()->count != 1)
      throw std::runtime_error("the address " + name + " could not be completed");
    const EMADDRESSITEM& item = *completed.get()->items[0];
    switch (item.kind) {
      case EML_ADDR_GROUP: {
        LibraryAddressArray members;
        if (EMLGETGROUP(item.name, members.out(), 1) != 0) throw std::runtime_error("no group " + name);
        if (!members.get() || members.get()->count == 0) throw std::runtime_error("the group " + name + " has no addressees");
        for (int i = 0; i < members.get()->count; ++i) AddOnce(addresses, Text(members.get()->items[i]->address));
        break;
      }
      case EML_ADDR_GATEWAY:
        throw std::runtime_error(name + " is a gateway: name an addressee behind it (GATEWAY.NODE\\address)");
      case EML_ADDR_INDIVIDUAL:
      case EML_ADDR_EXTERNAL:
        AddOnce(addresses, Text(item.address));
        break;
      default: {
        // No mail name in it: the description of an addressee.
        const std::vector<std::string> found = AddresseesNamed(platform::cp866(name));
        if (found.empty()) throw std::runtime_error("the address book has no addressee or group named " + name);
        if (found.size() > 1) throw std::runtime_error("several addressees are named " + name + ": give the address");
        AddOnce(addresses, found.front());
      }
    }
  }
  return addresses;
}

}  // namespace cli

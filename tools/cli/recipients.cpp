/*
 * Turns the names a user typed into mail addresses, without duplicates, in the order they are
 * first met. The library completes each name. One with no mail name is looked up by description in
 * the address book, which is loaded only when first needed. A group adds its members, and a
 * gateway is refused. Every failure throws a runtime_error that names the input.
 */
#include "tools/cli/recipients.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/cyrillic.h"
#include "platform/codepage.h"
#include "tools/cli/address_output.h"

namespace cli {

namespace {

// A linear search keeps the first-seen order and drops repeats.
void AddOnce(std::vector<std::string>& to, const std::string& address) {
  if (std::find(to.begin(), to.end(), address) == to.end()) to.push_back(address);
}

bool Describable(uint8_t kind) {
  return kind == EML_ADDR_INDIVIDUAL || kind == EML_ADDR_EXTERNAL || kind == EML_ADDR_GROUP;
}

void AddGroupMembers(std::vector<std::string>& addresses, const char* group, const std::string& named) {
  LibraryAddressArray members;
  // A nonzero return means the group is unknown; an empty member list is an error too.
  if (EMLGETGROUP(group, members.out(), 1) != 0) throw std::runtime_error("no group " + named);
  if (!members.get() || members.get()->count == 0)
    throw std::runtime_error("the group " + named + " has no addressees");
  for (int i = 0; i < members.get()->count; ++i) AddOnce(addresses, Text(members.get()->items[i]->address));
}

}  // namespace

// The whole address list is loaded once; it may come back null, which Described checks.
AddressBook::AddressBook() { EMLADDRESSLIST(all_.out()); }

const EMADDRESSITEM* AddressBook::Described(const std::string& text) const {
  const std::string dos = platform::cp866(text);
  std::vector<const EMADDRESSITEM*> exact, folded;
  for (int i = 0; all_.get() && i < all_.get()->count; ++i) {
    const EMADDRESSITEM* item = all_.get()->items[i];
    if (!Describable(item->kind) || item->name == nullptr || StrCmpDos(dos.c_str(), item->name) != 0) continue;
    // The same record may be listed twice (an addressee in two groups): once is enough.
    auto& found = dos == item->name ? exact : folded;
    const auto same = [&](const EMADDRESSITEM* f) {
      return f->addressBookId == item->addressBookId && f->kind == item->kind;
    };
    if (std::none_of(found.begin(), found.end(), same)) found.push_back(item);
  }
  // Exact matches win: with "Ivanov" typed and both "Ivanov" and "IVANOV" listed, only "Ivanov" is
  // found. The folded matches count only when there is no exact one.
  const std::vector<const EMADDRESSITEM*>& found = exact.empty() ? folded : exact;
  if (found.size() > 1)
    throw std::runtime_error("several addressees or groups are named " + text + ": give the address");
  return found.empty() ? nullptr : found.front();
}

std::vector<std::string> ResolveRecipients(const std::vector<std::string>& named) {
  std::vector<std::string> addresses;
  std::optional<AddressBook> book;
  for (const std::string& name : named) {
    ClientAddressItems typed;
    typed.Add(name);
    LibraryAddressArray completed;
    // The completion must yield exactly one item, or the name is rejected.
    if (EMLFILLUSERINFO(typed.array(), completed.out()) != 0 || !completed.get() || completed.get()->count != 1)
      throw std::runtime_error("the address " + name + " could not be completed");
    const EMADDRESSITEM* item = completed.get()->items[0];
    if (item->kind == EML_ADDR_NO_MAIL_NAME) {
      // No mail name in it: the description of an addressee or a group, in any letter case.
      if (!book) book.emplace();
      item = book->Described(name);
      if (item == nullptr) throw std::runtime_error("the address book has no addressee or group named " + name);
    }
    switch (item->kind) {
      case EML_ADDR_GROUP: AddGroupMembers(addresses, item->name, name); break;
      case EML_ADDR_GATEWAY:
        throw std::runtime_error(name + " is a gateway: name an addressee behind it (GATEWAY.NODE\\address)");
      // Individuals, external addresses and any other kind add their own address once.
      default: AddOnce(addresses, Text(item->address));
    }
  }
  return addresses;
}

}  // namespace cli

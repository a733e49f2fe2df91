// ulmex group NAME [--expand] [--json], ulmex resolve ADDR ... [--json]: the address
// dictionary of the workstation, through the library's address functions.
#include <cstdio>

#include "platform/codepage.h"
#include "tools/cli/address_items.h"
#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

const char* KindWord(uint8_t kind) {
  switch (kind) {
    case EML_ADDR_INDIVIDUAL: return "individual";
    case EML_ADDR_GROUP: return "group";
    case EML_ADDR_GATEWAY: return "gateway";
    case EML_ADDR_EXTERNAL: return "external";
    default: return "no-mail-name";
  }
}

std::string Text(const char* cp866) { return cp866 ? tools::DosText(cp866) : std::string(); }

nlohmann::json ItemJson(const EMADDRESSITEM& item) {
  return {{"address", Text(item.address)}, {"name", Text(item.name)}, {"kind", KindWord(item.kind)},
          {"addressBookId", item.addressBookId}};
}

// address, display name, kind, and the dictionary id (0: not in the dictionary)
void PrintItems(const EMADDRESSITEMARRAY* array, bool json) {
  nlohmann::json all = nlohmann::json::array();
  for (int i = 0; array != nullptr && i < array->count; ++i) {
    const EMADDRESSITEM& item = *array->items[i];
    if (json)
      all.push_back(ItemJson(item));
    else
      std::printf("%s  %s  %s  %d\n", Text(item.address).c_str(), Text(item.name).c_str(), KindWord(item.kind),
                  item.addressBookId);
  }
  if (json) tools::PrintJson(all);
}

}  // namespace

int Group(const Args& args) {
  tools::CommandLine line(args, {.with_value = {}, .flags = {"--expand", "--json"}, .repeatable = {}});
  line.expect_operands(1, "one group name");
  ClientSession session;  // the first start loads the dictionary
  if (!session.Start()) return Fail("the mail session could not start (see the messages above)");
  LibraryAddressArray members;
  const std::string name = platform::cp866(line.operands()[0]);
  if (EMLGETGROUP(name.c_str(), members.out(), line.flag("--expand") ? 1 : 0) != 0)
    return Fail("the address book has no group " + line.operands()[0]);
  PrintItems(members.get(), line.flag("--json"));
  return 0;
}

int Resolve(const Args& args) {
  tools::CommandLine line(args, {.with_value = {}, .flags = {"--json"}, .repeatable = {}});
  if (line.operands().empty()) throw tools::UsageError("expected one or more addresses");
  ClientAddressItems typed;
  for (const std::string& address : line.operands()) typed.Add(address);
  ClientSession session;
  if (!session.Start()) return Fail("the mail session could not start (see the messages above)");
  LibraryAddressArray completed;
  if (EMLFILLUSERINFO(typed.array(), completed.out()) != 0) return Fail("the addresses could not be completed");
  PrintItems(completed.get(), line.flag("--json"));
  return 0;
}

}  // namespace cli

// ulmex group NAME [--expand] [--json], ulmex resolve ADDR ... [--json]: the address
// dictionary of the workstation, through the library's address functions.
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "tools/cli/address_items.h"
#include "tools/cli/address_output.h"
#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/recipients.h"
#include "tools/common/command_line.h"

namespace cli {

int Group(const Args& args) {
  tools::CommandLine line(args, {.with_value = {}, .flags = {"--expand", "--json"}, .repeatable = {}});
  line.expect_operands(1, "one group name");
  ClientSession session;  // the first start loads the dictionary
  if (!session.Start()) return StartFailed();
  LibraryAddressArray members;
  // The name goes to the library in the DOS code page; the error message below quotes the operand
  // as typed.
  const std::string name = platform::cp866(line.operands()[0]);
  // A nonzero answer is taken as an unknown group; --expand passes 1 as the third argument,
  // otherwise 0.
  if (EMLGETGROUP(name.c_str(), members.out(), line.flag("--expand") ? 1 : 0) != 0)
    return Fail("the address book has no group " + line.operands()[0]);
  PrintItems(members.get(), line.flag("--json"));
  return 0;
}

int Resolve(const Args& args) {
  tools::CommandLine line(args, {.with_value = {}, .flags = {"--json"}, .repeatable = {}});
  if (line.operands().empty()) throw tools::UsageError("expected one or more addresses");
  // The typed addresses are built before the session starts and stay alive in `typed` until the
  // function returns, after the library has read them.
  ClientAddressItems typed;
  for (const std::string& address : line.operands()) typed.Add(address);
  ClientSession session;
  if (!session.Start()) return StartFailed();
  LibraryAddressArray completed;
  if (EMLFILLUSERINFO(typed.array(), completed.out()) != 0) return Fail("the addresses could not be completed");
  // A text without a mail name is a description, found as send --to finds it.
  std::optional<AddressBook> book;
  std::vector<EMADDRESSITEM*> shown;
  // A null array from the library skips the loop and prints nothing; the i-th completed item is
  // paired with the i-th typed operand.
  for (int i = 0; completed.get() && i < completed.get()->count; ++i) {
    EMADDRESSITEM* item = completed.get()->items[i];
    if (item->kind == EML_ADDR_NO_MAIL_NAME && i < static_cast<int>(line.operands().size())) {
      if (!book) book.emplace();
      if (const EMADDRESSITEM* described = book->Described(line.operands()[static_cast<size_t>(i)]))
        item = const_cast<EMADDRESSITEM*>(described);
    }
    shown.push_back(item);
  }
  // A view over `shown` only: its pointers lead into `completed` and `book`, which both outlive
  // the printing below.
  EMADDRESSITEMARRAY array{};
  array.capacity = array.count = static_cast<int16_t>(shown.size());
  array.items = shown.empty() ? nullptr : shown.data();
  PrintItems(&array, line.flag("--json"));
  return 0;
}

}  // namespace cli

// ulmex pick: the library's own address selection dialog on the screen; the addresses the
// user chose are printed as ulmex group prints them.
#include <cstdio>
#include <string>

#include "platform/window.h"
#include "tools/cli/address_book_commands.h"
#include "tools/cli/address_items.h"
#include "tools/cli/address_output.h"
#include "tools/cli/client_session.h"
#include "tools/cli/library_messages.h"
#include "tools/common/command_line.h"

namespace cli {

const char* const kPickHelp =
    "usage: ulmex pick [--multiple] [--expand] [--sort description|name|node|ask] [--json]\n"
    "  opens the address selection dialog (a window: run it on a display, ULMEX_UI=qt) and\n"
    "  prints the chosen addresses, one line each: address, name, kind, address-book id\n"
    "  --multiple: several addresses (otherwise one); --expand: a chosen group counts as its\n"
    "  members; --sort: the order of the dialog's lists (ask: choose it in a dialog first)\n"
    "  entries created, edited or deleted in the dialog are saved when it closes\n"
    "  exit 1 when the dialog was cancelled\n";

int Pick(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--sort"}, .flags = {"--multiple", "--expand", "--json"}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const std::string sort = line.value("--sort").value_or("");
  // "description", "name" and "node" map to 0, 1 and 2. Any other text, including "ask" and the
  // empty default, gives -1, which the next line accepts only for those two.
  const int16_t order = sort == "description" ? 0 : sort == "name" ? 1 : sort == "node" ? 2 : -1;
  if (!sort.empty() && sort != "ask" && order < 0) throw tools::UsageError("unknown order " + sort);
  // This is checked before the session starts, so no session is opened when no window can be
  // shown.
  if (std::string(platform::window_backend_name()) == "headless")
    return Fail("ulmex pick shows a window: run it on a display with ULMEX_UI=qt");
  ClientSession session;
  if (!session.Start()) return StartFailed();
  // "ask" lets the user pick the order in its own dialog; a known order is set directly; no --sort
  // leaves the library's current order as it is.
  if (sort == "ask") {
    EMLCHOOSEADDRESSORDER(0);
  } else if (order >= 0) {
    EMLSETADDRESSORDER(order);
  }
  // --multiple is bit 1 and --expand bit 2, so giving both passes 3.
  const int16_t flags = (line.flag("--multiple") ? 1 : 0) | (line.flag("--expand") ? 2 : 0);
  LibraryAddressArray chosen;
  // A zero return from the selection call is taken as a cancelled dialog and reported as a
  // failure.
  if (EMLSELECTADDRESS(0, nullptr, chosen.out(), nullptr, flags) == 0) return Fail("nothing was chosen");
  PrintItems(chosen.get(), line.flag("--json"));
  return 0;
}

}  // namespace cli

// ulmex address list|add|edit|remove|group: the workstation's address book kept from the
// command line through the library's editing exports, which check the texts as the
// library's dialogs do and save each change at once.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tools/cli/address_book_commands.h"
#include "tools/cli/address_items.h"
#include "tools/cli/address_output.h"
#include "tools/cli/client_session.h"
#include "tools/cli/library_messages.h"
#include "tools/common/command_line.h"

namespace cli {

const char* const kAddressHelp =
    "usage: ulmex address list [--json]\n"
    "       ulmex address add individual --description TEXT --name NAME --host NODE [--group GROUP]\n"
    "       ulmex address add group --description TEXT [--group GROUP]\n"
    "       ulmex address add gateway --description TEXT --name MAILBOX --host NODE\n"
    "       ulmex address add external --description TEXT --address TEXT --gateway GATEWAY\n"
    "       ulmex address edit ENTRY [--description TEXT] [--name NAME] [--host NODE] [--address TEXT]\n"
    "       ulmex address remove ENTRY [--group GROUP]\n"
    "       ulmex address group GROUP add|remove ENTRY ...\n"
    "  ENTRY, GROUP, GATEWAY: an address-book id, an address (NAME.NODE, GATEWAY.NODE\\address)\n"
    "  or a description, as ulmex address list prints them\n"
    "  list: every entry (address, name, kind, id); add prints the new entry's id\n"
    "  names and nodes are stored in upper case: a name up to 7 characters, a node up to 3,\n"
    "  a description up to 49, an external address up to 230\n"
    "  remove: without --group the entry leaves the book (a group or gateway with what it\n"
    "  holds); with --group only that membership goes\n"
    "  group: makes entries members of GROUP, or takes them out (a sub-group goes to the top)\n";

namespace {

// The byte is cast to unsigned char before std::toupper because code page 866 bytes above 127
// would otherwise reach it as negative values, which toupper does not accept.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Every entry of the address book.
struct Book {
  LibraryAddressArray entries;
  // Loading succeeds only when the library's list export returns 0; the array it fills is the
  // snapshot that every later lookup in this run searches.
  bool Load() { return EMLADDRESSLIST(entries.out()) == 0; }

  // The id of the entry the user named: digits are an id; otherwise the address text
  // (letter case aside) or the description. Throws when none or several match.
  int32_t IdOf(const std::string& typed) const {
    // A text made only of digits is matched against ids alone, so "12" finds entry 12 and "012"
    // finds nothing. Any other text is converted to 866 and compared twice: with the address
    // ignoring case ("petrov.aaa" finds "PETROV.AAA"), and with the description byte for byte.
    const EMADDRESSITEMARRAY* all = entries.get();
    const bool digits = !typed.empty() && std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::string dos = platform::cp866(typed);
    std::vector<int32_t> found;
    for (int i = 0; all && i < all->count; ++i) {
      const EMADDRESSITEM& item = *all->items[i];
      const bool match = digits ? std::to_string(item.addressBookId) == typed
                                : Upper(item.address ? item.address : "") == Upper(dos) ||
                                      (item.name && dos == item.name);
      // An id already collected is not added again, so the same entry met in several items still
      // counts once and is not reported as ambiguous.
      if (match && std::find(found.begin(), found.end(), item.addressBookId) == found.end())
        found.push_back(item.addressBookId);
    }
    if (found.empty()) throw std::runtime_error("the address book holds no entry " + typed);
    if (found.size() > 1) {
      std::string ids;
      for (int32_t id : found) ids += " " + std::to_string(id);
      // For example, two entries 4 and 9 named SALES give "several entries are named SALES (ids 4
      // 9): name one by its id".
      throw std::runtime_error("several entries are named " + typed + " (ids" + ids + "): name one by its id");
    }
    return found.front();
  }
};

// The value of Fail becomes the command's exit status. When the library supplied its own reason,
// that reason is printed from 1251 first; otherwise only our line is printed, ending with the
// pointer to earlier output.
int Refused(const EMADDRESSREFUSAL& refusal, const std::string& what) {
  // The library's words in a line of their own, ours in the next: one language a line.
  if (refusal.text != 0) {
    Fail(platform::to_utf8(platform::CodePage::Cp1251, refusal.message));
    return Fail(what + " was not saved");
  }
  return Fail(what + " was not saved" + SeeAbove());
}

// The optional texts in the DOS code page, as the library takes them.
struct Fields {
  // An option that was not given stays empty and reaches the library as a null pointer, while an
  // option given with an empty value reaches it as an empty string. Get returns pointers into
  // these strings, so the Fields object must outlive the struct that Get returns.
  std::optional<std::string> description, name, host, address;
  explicit Fields(const tools::CommandLine& line) {
    auto dos = [&](const char* option) -> std::optional<std::string> {
      if (auto v = line.value(option)) return platform::cp866(*v);
      return std::nullopt;
    };
    description = dos("--description");
    name = dos("--name");
    host = dos("--host");
    address = dos("--address");
  }
  EMADDRESSFIELDS Get() const {
    auto p = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
    return {p(description), p(name), p(host), p(address)};
  }
};

int List(const tools::CommandLine& line, const Book& book) {
  // Operand 0 is the action word itself, so "list" followed by nothing is one operand.
  line.expect_operands(1, "nothing after list");
  PrintItems(book.entries.get(), line.flag("--json"));
  return 0;
}

int Add(const tools::CommandLine& line, const Book& book) {
  line.expect_operands(2, "the kind of entry: individual, group, gateway or external");
  const std::string& kindWord = line.operands()[1];
  uint8_t kind;
  // A parent of 0 is passed for entries with no parent. --group is read only for individuals and
  // groups; an external entry requires its gateway; a gateway takes no parent.
  int32_t parent = 0;
  if (kindWord == "individual" || kindWord == "group") {
    kind = kindWord == "individual" ? EML_ADDR_INDIVIDUAL : EML_ADDR_GROUP;
    // Names are resolved before any library call, so an unknown or ambiguous group throws before
    // anything is written.
    if (auto group = line.value("--group")) parent = book.IdOf(*group);
  } else if (kindWord == "gateway") {
    kind = EML_ADDR_GATEWAY;
  } else if (kindWord == "external") {
    kind = EML_ADDR_EXTERNAL;
    parent = book.IdOf(line.required("--gateway"));
  } else {
    throw tools::UsageError("unknown kind of entry " + kindWord);
  }
  const Fields fields(line);
  const EMADDRESSFIELDS given = fields.Get();
  int32_t id = 0;
  EMADDRESSREFUSAL refusal{};
  if (EMLADDRESSNEW(kind, &given, parent, &id, &refusal) != 0) return Refused(refusal, "the new entry");
  // Only the new id is printed, so a script can capture it and pass it as ENTRY later.
  std::printf("%d\n", id);
  return 0;
}

int Edit(const tools::CommandLine& line, const Book& book) {
  line.expect_operands(2, "the entry to edit");
  const int32_t id = book.IdOf(line.operands()[1]);
  const Fields fields(line);
  const EMADDRESSFIELDS given = fields.Get();
  EMADDRESSREFUSAL refusal{};
  if (EMLADDRESSEDIT(id, &given, &refusal) != 0) return Refused(refusal, "the change");
  return 0;
}

int Remove(const tools::CommandLine& line, const Book& book) {
  line.expect_operands(2, "the entry to remove");
  const int32_t id = book.IdOf(line.operands()[1]);
  // A group of 0 tells the library export to delete the whole entry; a nonzero id removes only
  // that membership.
  const int32_t group = line.value("--group") ? book.IdOf(*line.value("--group")) : 0;
  if (EMLADDRESSDELETE(id, group) != 0)
    return Fail(group ? "the entry is not a member of that group, or the change was not saved"
                      : "the entry could not be removed" + SeeAbove());
  return 0;
}

int Membership(const tools::CommandLine& line, const Book& book) {
  const std::vector<std::string>& ops = line.operands();
  // For "group SALES add A.AAA B.AAA", ops holds "group", "SALES", "add", "A.AAA" and "B.AAA": at
  // least four operands are needed so that one entry is named.
  if (ops.size() < 4 || (ops[2] != "add" && ops[2] != "remove"))
    throw tools::UsageError("expected GROUP add|remove ENTRY ...");
  const int32_t group = book.IdOf(ops[1]);
  const bool add = ops[2] == "add";
  int status = 0;
  // Each entry is tried even after one fails, and status keeps the value of the last failure.
  // Because each change is saved at once, an unknown entry that throws partway leaves the earlier
  // entries already changed.
  for (size_t i = 3; i < ops.size(); ++i) {
    if (EMLADDRESSMEMBER(group, book.IdOf(ops[i]), add ? 1 : 0) == 0) continue;
    status = Fail(ops[i] + (add ? " could not join " : " is not a member of ") + ops[1] +
                  (add ? " (already a member, a gateway, or the group it lies in)" : ""));
  }
  return status;
}

}  // namespace

int Address(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--description", "--name", "--host", "--address", "--group", "--gateway"},
                                 .flags = {"--json"},
                                 .repeatable = {}});
  // The action word is checked before any session starts, so a usage error never touches the
  // library.
  if (line.operands().empty()) throw tools::UsageError("expected list, add, edit, remove or group");
  const std::string& action = line.operands()[0];
  if (action != "list" && action != "add" && action != "edit" && action != "remove" && action != "group")
    throw tools::UsageError("unknown address command " + action);
  // The session must be running before the address book is listed. The book is loaded once here,
  // and every name is resolved against that single snapshot.
  ClientSession session;  // the first start loads the dictionary
  if (!session.Start()) return StartFailed();
  Book book;
  if (!book.Load()) return Fail("the address book could not be read");
  if (action == "list") return List(line, book);
  if (action == "add") return Add(line, book);
  if (action == "edit") return Edit(line, book);
  if (action == "remove") return Remove(line, book);
  return Membership(line, book);
}

}  // namespace cli

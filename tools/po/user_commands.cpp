// ulmex-po user add DIR NAME [--password P] [--clear-password] [--expires YYYYMMDD]
// ulmex-po user remove DIR NAME
// ulmex-po user list DIR [--json]
#include <cstdio>

#include "tools/common/command_line.h"
#include "tools/common/json_text.h"
#include "tools/po/commands.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/password_source.h"
#include "tools/po/post_office_layout.h"
#include "tools/po/registry_table.h"

namespace po {
namespace {

// Used when --expires is not given; it passes CheckDate.
constexpr const char* kFarFuture = "20991231";

int AddUser(const Args& args) {
  const tools::CommandLine line(args, {.with_value = {"--password", "--expires"},
                                       .flags = {"--clear-password", "--checksum"},
                                       .repeatable = {}});
  line.expect_operands(2, "DIR NAME");
  // The checksum form is the default, so --checksum only changes what may be combined with
  // --clear-password.
  if (line.flag("--clear-password") && line.flag("--checksum"))
    throw tools::UsageError("--clear-password and --checksum exclude each other");
  // The name and date are checked before any file of the post office is opened.
  const std::string name = CheckedUserName(line.operands()[1]);
  const std::string expires = line.value("--expires").value_or(kFarFuture);
  CheckDate(expires);
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  // A user's box and a node's box are both NAME.BOX in MAILDIR, so a user cannot take a connected
  // node's name.
  for (const std::string& node : paths.config.connected)
    if (node == name) throw ToolError(name + " is the name of a connected node's box");
  const std::string password = PasswordOf(line, name, true);
  CheckPassword(password);

  // Held against other writers from the look-up to the new record, so that two admins
  // adding at once neither overwrite each other's record nor add one name twice.
  RegistryTable table(paths.freg_dbf(), RegistryTable::Access::kEdit);
  if (table.FindLive(name)) throw ToolError("user " + name + " exists already");
  const bool clear = line.flag("--clear-password");
  // The box first: a user in the registry always has one.
  EnsureDosFile(paths.box(name));
  // The password is stored as a checksum unless --clear-password was given.
  table.Append(name, PasswordField(password, !clear), expires);
  std::printf("user %s.%s added, valid until %s, password kept %s\n", name.c_str(), paths.config.node_id.c_str(),
              expires.c_str(), clear ? "in clear text" : "as a checksum");
  // This is only a warning: the record is written and the command still returns 0.
  if (DatePassed(expires))
    std::fprintf(stderr, "ulmex-po: warning: %s is valid until %s, a day that has passed: the post office refuses "
                 "the user's log-on\n", name.c_str(), expires.c_str());
  return 0;
}

// Removal only sets the deletion flag of the first live record with that name; list still shows
// the record as deleted.
int RemoveUser(const Args& args) {
  const tools::CommandLine line(args, {});
  line.expect_operands(2, "DIR NAME");
  const std::string name = CheckedUserName(line.operands()[1]);
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  RegistryTable table(paths.freg_dbf(), RegistryTable::Access::kEdit);
  const RegistryUser* user = table.FindLive(name);
  // The message names the host path rather than the DOS path.
  if (!user) throw ToolError("no user " + name + " in " + (paths.host_dir / "freg.dbf").string());
  table.MarkDeleted(user->index);
  // The box stays: the mail in it is still the post office's.
  std::printf("user %s removed\n", name.c_str());
  return 0;
}

int ListUsers(const Args& args) {
  const tools::CommandLine line(args, {.with_value = {}, .flags = {"--json"}, .repeatable = {}});
  line.expect_operands(1, "DIR");
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  // kRead holds nothing against writers, so a table being edited at the same moment may be read as
  // it stood before.
  const RegistryTable table(paths.freg_dbf(), RegistryTable::Access::kRead);
  if (line.flag("--json")) {
    nlohmann::json users = nlohmann::json::array();
    for (const RegistryUser& user : table.users()) {
      const bool mail = user.system == kMailSystemCode;
      // Every record is listed, including deleted ones and those of other systems; system_name is
      // null for the latter.
      users.push_back({{"record", user.index},
                       {"name", tools::DosText(user.name)},
                       {"deleted", user.deleted},
                       {"system", tools::DosText(user.system)},
                       {"system_name", mail ? nlohmann::json("mail") : nlohmann::json(nullptr)},
                       {"valid_until", tools::DosText(user.valid_until)},
                       {"password_form", user.checksum() ? "checksum" : "clear text"}});
    }
    tools::PrintJson({{"post_office", paths.host_dir.string()}, {"node", paths.config.node_id}, {"users", users}});
    return 0;
  }
  for (const RegistryUser& user : table.users()) {
    std::string notes;
    if (user.deleted) notes += " deleted";
    // Notes start with a blank, so "SALES 20991231 text" followed by two notes reads "text
    // deleted not-a-mail-user(12)".
    if (user.system != kMailSystemCode) notes += " not-a-mail-user(" + user.system + ")";
    // The password's form is padded only where notes follow it.
    std::printf("%-7s %-8s %-*s%s\n", user.name.c_str(), user.valid_until.c_str(), notes.empty() ? 0 : 8,
                user.checksum() ? "checksum" : "text", notes.c_str());
  }
  return 0;
}

}  // namespace

// The first word picks the subcommand, and the remaining arguments go to it.
int RunUser(const Args& args) {
  if (args.empty()) throw tools::UsageError("user needs add, remove or list");
  const Args rest(args.begin() + 1, args.end());
  if (args[0] == "add") return AddUser(rest);
  if (args[0] == "remove") return RemoveUser(rest);
  if (args[0] == "list") return ListUsers(rest);
  throw tools::UsageError("user needs add, remove or list, not " + args[0]);
}

}  // namespace po

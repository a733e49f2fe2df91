// ulmex-po user add DIR NAME --password P [--checksum] [--expires YYYYMMDD]
// ulmex-po user remove DIR NAME
// ulmex-po user list DIR
#include <cstdio>

#include "tools/common/command_line.h"
#include "tools/po/commands.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/post_office_layout.h"
#include "tools/po/registry_table.h"

namespace po {
namespace {

constexpr const char* kFarFuture = "20991231";

int AddUser(const tools::CommandLine& line) {
  line.expect_operands(2, "DIR NAME");
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  const std::string name = CheckedUserName(line.operands()[1]);
  for (const std::string& node : paths.config.connected)
    if (node == name) throw ToolError(name + " is the name of a connected node's box");
  const std::string password = line.required("--password");
  CheckPassword(password);
  const std::string expires = line.value("--expires").value_or(kFarFuture);
  CheckDate(expires);

  RegistryTable table(paths.freg_dbf());
  if (table.FindLive(name)) throw ToolError("user " + name + " exists already");
  table.Append(name, PasswordField(password, line.flag("--checksum")), expires);
  EnsureDosFile(paths.box(name));
  std::printf("user %s.%s added, valid until %s\n", name.c_str(), paths.config.node_id.c_str(), expires.c_str());
  return 0;
}

int RemoveUser(const tools::CommandLine& line) {
  line.expect_operands(2, "DIR NAME");
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  const std::string name = CheckedUserName(line.operands()[1]);
  RegistryTable table(paths.freg_dbf());
  const RegistryUser* user = table.FindLive(name);
  if (!user) throw ToolError("no user " + name + " in " + paths.freg_dbf());
  table.MarkDeleted(user->index);
  // The box stays: the mail in it is still the post office's.
  std::printf("user %s removed\n", name.c_str());
  return 0;
}

int ListUsers(const tools::CommandLine& line) {
  line.expect_operands(1, "DIR");
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  RegistryTable table(paths.freg_dbf());
  for (const RegistryUser& user : table.users()) {
    std::string notes;
    if (user.deleted) notes += " deleted";
    if (user.system != kMailSystemCode) notes += " not-a-mail-user(" + user.system + ")";
    std::printf("%-7s %-8s %-8s%s\n", user.name.c_str(), user.valid_until.c_str(),
                user.checksum() ? "checksum" : "text", notes.c_str());
  }
  return 0;
}

}  // namespace

int RunUser(const Args& args) {
  if (args.empty()) throw tools::UsageError("user needs add, remove or list");
  const Args rest(args.begin() + 1, args.end());
  const tools::CommandLine line(rest, {.with_value = {"--password", "--expires"}, .flags = {"--checksum"}, .repeatable = {}});
  if (args[0] == "add") return AddUser(line);
  if (!line.value("--password") && !line.value("--expires") && !line.flag("--checksum")) {
    if (args[0] == "remove") return RemoveUser(line);
    if (args[0] == "list") return ListUsers(line);
  }
  throw tools::UsageError("user needs add DIR NAME --password P, remove DIR NAME or list DIR");
}

}  // namespace po

// ulmex-po passwd DIR NAME [--password P] [--clear-password]
//
// A new password for a user of the post office: read as for user add, kept as a checksum
// unless --clear-password asks for clear text, written into the user's record of freg.dbf
// in place while the table is held against other writers.
#include <cstdio>

#include "tools/common/command_line.h"
#include "tools/po/commands.h"
#include "tools/po/password_source.h"
#include "tools/po/post_office_layout.h"
#include "tools/po/registry_table.h"

namespace po {

int RunPasswd(const Args& args) {
  const tools::CommandLine line(args, {.with_value = {"--password"}, .flags = {"--clear-password", "--checksum"}, .repeatable = {}});
  line.expect_operands(2, "DIR NAME");
  if (line.flag("--clear-password") && line.flag("--checksum"))
    throw tools::UsageError("--clear-password and --checksum exclude each other");
  const std::string name = CheckedUserName(line.operands()[1]);
  const PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  {
    // The user is looked up before a password is asked for.
    const RegistryTable table(paths.freg_dbf(), RegistryTable::Access::kRead);
    if (!table.FindLive(name)) throw ToolError("no user " + name + " in " + (paths.host_dir / "freg.dbf").string());
  }
  const std::string password = PasswordOf(line, name, true);
  CheckPassword(password);
  const bool clear = line.flag("--clear-password");
  RegistryTable table(paths.freg_dbf(), RegistryTable::Access::kEdit);
  const RegistryUser* user = table.FindLive(name);
  if (!user) throw ToolError("no user " + name + " in " + (paths.host_dir / "freg.dbf").string());
  table.SetPasswordField(user->index, PasswordField(password, !clear));
  std::printf("password of %s.%s changed, kept %s\n", name.c_str(), paths.config.node_id.c_str(),
              clear ? "in clear text" : "as a checksum");
  return 0;
}

}  // namespace po

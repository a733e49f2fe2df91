// ulmex-po domain DIR [DOMAIN | --none]
#include <cstdio>

#include "tools/common/command_line.h"
#include "tools/common/mail_domain.h"
#include "tools/po/commands.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/post_office_layout.h"

namespace po {

// A bad domain is a UsageError, so the command exits with status 2 and shows what a domain may
// contain.
std::string CheckedDomain(const std::string& text) {
  const std::optional<std::string> domain = tools::CheckedMailDomain(text);
  if (!domain) throw tools::UsageError("not a mail domain: " + text + " (labels of Latin letters, digits and '-', joined by '.')");
  return *domain;
}

int RunDomain(const Args& args) {
  const tools::CommandLine line(args, {.with_value = {}, .flags = {"--none"}, .repeatable = {}});
  // One operand shows the domain; a second operand or --none sets or removes it.
  if (line.operands().empty() || line.operands().size() > 2) throw tools::UsageError("give DIR and the domain");
  PostOfficePaths paths = OpenPostOffice(line.operands()[0]);
  if (line.operands().size() == 1 && !line.flag("--none")) {
    const std::optional<std::string> domain = tools::ReadMailDomain(paths.cnf_dir);
    std::printf("%s\n", domain ? domain->c_str() : "(none)");
    // The drives are released before each return, including the error path below.
    ReleaseDrives(paths);
    return 0;
  }
  if (line.operands().size() == 2 && line.flag("--none")) throw tools::UsageError("give a domain or --none, not both");
  // --none becomes an empty domain, which WriteMailDomain takes as "remove the file".
  const std::string domain = line.flag("--none") ? std::string() : CheckedDomain(line.operands()[1]);
  try {
    tools::WriteMailDomain(paths.cnf_dir, domain);
  } catch (const std::exception& error) {
    ReleaseDrives(paths);
    throw ToolError(error.what());
  }
  if (domain.empty())
    std::printf("post office %s has no mail domain now: its users are name@node\n", line.operands()[0].c_str());
  else
    std::printf("post office %s: mail domain %s (users are name@node.%s)\n", line.operands()[0].c_str(),
                domain.c_str(), domain.c_str());
  ReleaseDrives(paths);
  return 0;
}

}  // namespace po

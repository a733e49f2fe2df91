// ulmex-po: creates and looks after a post office and configures workstations for it.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/common/command_line.h"
#include "tools/po/commands.h"
#include "tools/po/dos_file_access.h"
#include "ulmex_version.h"

namespace {

// Each help text below is returned by UsageOf for the command it describes. It is printed on
// standard output after a help request (status 0), or on standard error after a usage error
// (status 2).
constexpr const char* kInitHelp =
    "usage: ulmex-po init DIR --node AAA [--connect BBB ...] [--remote CCC:BBB ...] [--domain DOMAIN]\n"
    "  creates a post office for node AAA in DIR (created when missing): is99.cnf, freg.dbf\n"
    "  and the MAIL directory; --connect names a node connected directly, --remote CCC:BBB\n"
    "  a node CCC reached through the connected node BBB. MAILDIR gets a drive letter of the\n"
    "  workstation named by ULMEX_ROOT (mapped in its drives.ini when none holds DIR yet).\n"
    "  --domain: the post office's mail domain (see ulmex-po domain)\n";
constexpr const char* kDomainHelp =
    "usage: ulmex-po domain DIR [DOMAIN | --none]\n"
    "  the mail domain of the post office in DIR (kept in MAILDOM.CNF beside is99.cnf): its\n"
    "  user NAME of node NODE is then also name@node.DOMAIN in Internet mail, besides\n"
    "  name@node; without DOMAIN prints it, --none takes it away\n";
constexpr const char* kUserAddHelp =
    "usage: ulmex-po user add DIR NAME [--password P] [--clear-password] [--expires YYYYMMDD]\n"
    "  adds the mail user NAME (1 to 7 Latin letters, digits, '_' or '-') with an empty box,\n"
    "  valid until YYYYMMDD (default 20991231). The password (1 to 9 printable Latin characters,\n"
    "  no blanks) is\n"
    "  read from standard input, one line, or asked for twice without echo on a terminal;\n"
    "  --password P gives it on the command line, where every user of the machine can see it.\n"
    "  freg.dbf keeps a 16-bit checksum of the password; --clear-password keeps it in clear\n"
    "  text instead. Every user of the post office can read freg.dbf either way: the checksum\n"
    "  keeps the password from being read at a glance, not from being guessed.\n"
    "  (--checksum asks for the checksum, which is the default.)\n";
constexpr const char* kUserRemoveHelp =
    "usage: ulmex-po user remove DIR NAME\n"
    "  marks the user NAME deleted in freg.dbf; the box and the mail in it stay\n";
constexpr const char* kUserListHelp =
    "usage: ulmex-po user list DIR [--json]\n"
    "  one line per record of freg.dbf: name, valid until, how the password is kept\n"
    "  (checksum or text), and 'deleted' or 'not-a-mail-user(CODE)' where it applies;\n"
    "  --json: an object with the post office, its node and the users (record, name, deleted,\n"
    "  system and system_name, valid_until, password_form)\n";
constexpr const char* kWorkstationHelp =
    "usage: ulmex-po workstation --user NAME [--password P] --post-office DIR --local DIR\n"
    "  configures the workstation named by ULMEX_ROOT for the user NAME of the post office in\n"
    "  DIR: maps the drive letter of its MAILDIR in drives.ini, writes C:\\QZWMAIL\\qzwmail.ini\n"
    "  (readable by its owner only: it holds the password) and WIN.INI, and makes the local\n"
    "  mail directory. The password must match the registry's; it is read as for user add\n"
    "  (asked for once on a terminal), --password P shows it to every user of the machine.\n";
constexpr const char* kPasswdHelp =
    "usage: ulmex-po passwd DIR NAME [--password P] [--clear-password]\n"
    "  gives the user NAME a new password, read as for user add (one line of standard input,\n"
    "  asked for twice without echo on a terminal, or --password P, which every user of the\n"
    "  machine can see), kept as a checksum or with --clear-password in clear text.\n"
    "  Workstations of the user need it too: ulmex-po workstation --password.\n";
constexpr const char* kCheckHelp =
    "usage: ulmex-po check DIR [--json] [--repair [--yes]]\n"
    "  reads the mailbox files of the post office in DIR and reports damaged records and\n"
    "  entries, entries of unknown kind or status, entries that point nowhere, stored files\n"
    "  that are missing or named by no waiting letter, and a user registry (freg.dbf) that\n"
    "  cannot be read; changes nothing. Exit status 1 when there is damage.\n"
    "  --repair: with the post office shut (refused while anyone is logged on; log-ons wait\n"
    "  until it is done) deletes stored files no waiting letter names and marks entries that\n"
    "  point nowhere deleted, after listing what it will do and asking (--yes: without\n"
    "  asking); then checks again. Exit status 0 when the post office is clean after it.\n";
constexpr const char* kCompactHelp =
    "usage: ulmex-po compact DIR\n"
    "  rewrites MAIL.BOX of the post office in DIR without the records of letters that are\n"
    "  over (every recipient done, no stored file left, no live box entry pointing at them)\n"
    "  and every box's positions to match. Refused while anybody is logged on; no workstation\n"
    "  logs on while it runs. A compaction cut off is finished by the next compact or log-on.\n";

// The whole usage goes to standard error when no command is given and to standard output for a
// leading help flag. UsageOf also returns it whenever the first word names no known command, as
// for 'ulmex-po frob DIR' after its 'unknown command frob' error.
constexpr const char* kUsage =
    "usage: ulmex-po COMMAND ...\n"
    "  init DIR --node AAA [--connect BBB ...] [--remote CCC:BBB ...]\n"
    "      create a post office in DIR for node AAA\n"
    "  user add DIR NAME [--password P] [--clear-password] [--expires YYYYMMDD]\n"
    "  user remove DIR NAME\n"
    "  user list DIR [--json]\n"
    "      keep the users of the post office in DIR\n"
    "  workstation --user NAME [--password P] --post-office DIR --local DIR\n"
    "      configure the workstation named by ULMEX_ROOT for NAME\n"
    "  passwd DIR NAME [--password P] [--clear-password]\n"
    "      give the user NAME a new password\n"
    "  check DIR [--json] [--repair [--yes]]\n"
    "      report damage in the mailbox files (exit 1 when there is some); --repair mends it\n"
    "  compact DIR\n"
    "      drop the records of finished letters from MAIL.BOX (every workstation logged off)\n"
    "  domain DIR [DOMAIN | --none]\n"
    "      the post office's mail domain for Internet mail\n"
    "  --help, COMMAND --help: this text, or the usage of one command; --version\n"
    "DIR is a host directory, or smb://SERVER[:PORT]/SHARE[/DIR] on a file server; a command\n"
    "works on the post office in DIR whatever the drive letters of the workstation map.\n"
    "Exit status: 0 done, 1 failed, 2 wrong command line.\n";

// UsageOf gives this when the word after user is none of add, remove or list. So 'ulmex-po user
// --help' (all = {user, --help}) and 'ulmex-po user frob' both land here.
constexpr const char* kUserHelp =
    "usage: ulmex-po user add DIR NAME [--password P] [--clear-password] [--expires YYYYMMDD]\n"
    "       ulmex-po user remove DIR NAME\n"
    "       ulmex-po user list DIR [--json]\n"
    "  ulmex-po user add --help (remove, list): the usage of one of them\n";

// The usage of the command a line names, as far as it names one.
const char* UsageOf(const po::Args& all) {
  // Only the first word, and for user the second, chooses the text; later words are ignored, so
  // 'check DIR --bogus' still yields kCheckHelp. UsageOf is called only from main's catch clauses,
  // where all is never empty, yet an empty line would still get kUsage.
  const std::string command = all.empty() ? "" : all[0];
  if (command == "init") return kInitHelp;
  if (command == "workstation") return kWorkstationHelp;
  if (command == "check") return kCheckHelp;
  if (command == "passwd") return kPasswdHelp;
  if (command == "compact") return kCompactHelp;
  if (command == "domain") return kDomainHelp;
  if (command == "user") {
    // all[1] is the subcommand because all still holds the command word, so 'user add' gives
    // kUserAddHelp.
    const std::string what = all.size() > 1 ? all[1] : "";
    if (what == "add") return kUserAddHelp;
    if (what == "remove") return kUserRemoveHelp;
    if (what == "list") return kUserListHelp;
    return kUserHelp;
  }
  return kUsage;
}

}  // namespace

// Dispatches on the first word to a Run function, whose return value becomes the exit status.
// Failures come back as exceptions, which the catch clauses turn into the statuses listed in
// kUsage.
int main(int argc, char** argv) {
  // argv[0], the program's own name, is left out, so all[0] is the command word.
  const po::Args all(argv + 1, argv + argc);
  // A bare invocation counts as a wrong command line: the usage goes to standard error and the
  // status is 2.
  if (all.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The comma expressions print first and then yield 0, so help and --version return before the
  // try block. Both are recognised only as the first word.
  if (tools::IsHelpFlag(all[0])) return std::fputs(kUsage, stdout), 0;
  if (all[0] == "--version") return std::printf("ulmex-po %s\n", ULMEX_VERSION), 0;
  // args drops the command word, so each Run function sees its own operands from index 0: 'init
  // DIR --node AAA' hands RunInit {DIR, --node, AAA}.
  const po::Args args(all.begin() + 1, all.end());
  try {
    if (all[0] == "init") return po::RunInit(args);
    if (all[0] == "user") {
      // The subcommand is demanded here, before RunUser. A help flag in its place becomes a
      // HelpRequest, which prints kUserHelp through UsageOf.
      if (args.empty()) throw tools::UsageError("user needs add, remove or list");
      if (tools::IsHelpFlag(args[0])) throw tools::HelpRequest();
      return po::RunUser(args);
    }
    if (all[0] == "workstation") return po::RunWorkstation(args);
    if (all[0] == "check") return po::RunCheck(args);
    if (all[0] == "passwd") return po::RunPasswd(args);
    if (all[0] == "compact") return po::RunCompact(args);
    if (all[0] == "domain") return po::RunDomain(args);
    // This is reached only when no branch above returned, and is caught below as a usage error
    // with the full usage.
    throw tools::UsageError("unknown command " + all[0]);
  } catch (const tools::HelpRequest&) {
    std::fputs(UsageOf(all), stdout);
    return 0;
  } catch (const tools::UsageError& error) {
    // The message comes first, then the usage of the command the line names, both on standard
    // error.
    std::fprintf(stderr, "ulmex-po: %s\n%s", error.what(), UsageOf(all));
    return 2;
  } catch (const std::exception& error) {
    // Any other failure prints only its message, with no usage text and status 1.
    std::fprintf(stderr, "ulmex-po: %s\n", error.what());
    return 1;
  }
}

// ulmex: the mail client on the command line, a client of the library like any other.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/window.h"
#include "tools/cli/address_book_commands.h"
#include "tools/cli/commands.h"
#include "tools/cli/file_wait_notices.h"
#include "tools/cli/internet/internet_commands.h"
#include "tools/cli/library_messages.h"
#include "tools/common/command_line.h"
#include "ulmex_version.h"

namespace {

using cli::Args;

// Printed on stderr when no command or an unknown command is given (exit 2), and on stdout when
// the first argument is a help flag (exit 0). The exit-status table must match what the commands
// return; this file itself only returns 2 for command-line errors.
constexpr const char* kUsage =
    "usage: ulmex COMMAND ...\n"
    "  whoami\n"
    "      the configured user's mail name\n"
    "  list [--box own|broadcast|sent|local|local-in|local-out|local-broadcast] [--json]\n"
    "      the envelopes of a box (default own), numbered 1, 2, 3 ...: date, sender, subject, files\n"
    "  send --to ADDR [--to ADDR ...] --subject TEXT [--text TEXT | --text-file FILE] [FILE ...] [--keep-copy] [--json]\n"
    "      send a letter with its text and files; ADDR may name a group or an addressee of the\n"
    "      address book\n"
    "  send --pending [--keep-copy] [--json]\n"
    "      send the letters that wait in the local box\n"
    "  show [--box BOX] NUMBER [--save DIR] [--json]\n"
    "      a letter's header, text and files, without receiving it\n"
    "  receive [--box BOX] (NUMBER | --all) --into DIR [--raw] [--json]\n"
    "      receive envelopes of a box with their files into a directory\n"
    "  receive --maildir DIR [--box BOX] (NUMBER | --position POS | --all)\n"
    "      receive letters as Internet messages into a Maildir\n"
    "  sendmail [-t] [-i] [-f ADDR] [ADDR ...] < MESSAGE\n"
    "      send an Internet message as a letter (the command line of sendmail)\n"
    "  deliver USER < MESSAGE\n"
    "      deliver a message from the Internet to USER through the gateway\n"
    "  gateway --settings FILE [--once]\n"
    "      carry the gateway's letters out over SMTP\n"
    "  delete [--box BOX] NUMBER [--json]\n"
    "      delete an envelope of a box for this user\n"
    "  group NAME [--expand] [--json]\n"
    "      the members of a group of the address book\n"
    "  resolve ADDR ... [--json]\n"
    "      typed addresses completed from the address book\n"
    "  address list|add|edit|remove|group ...\n"
    "      keep the address book: entries, groups, gateways, external addressees\n"
    "  pick [--multiple] [--expand] [--sort ORDER] [--json]\n"
    "      choose addresses in the address selection dialog (on a display)\n"
    "Every command has --help. The workstation is the one named by ULMEX_ROOT (set it up with\n"
    "ulmex-po workstation). The library's messages are printed on stderr; with ULMEX_UI=qt its\n"
    "windows show on the display instead.\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  the work was refused or not (all) done; the messages say what\n"
    "  2  wrong command line\n"
    "  3  cannot log on: wrong password, unknown or expired user, or the user is logged on at\n"
    "     another workstation\n"
    "  4  the post office cannot be reached, or its configuration (is99.cnf) is damaged\n"
    "  5  the workstation is not set up (run ulmex-po workstation)\n";

// Each help text below is paired with its command in kCommands. It is printed on stdout when the
// command asks for help, and after the error on stderr when its command line is wrong.
constexpr const char* kWhoAmIHelp = "usage: ulmex whoami\n  prints NAME.NODE of the configured user\n";
constexpr const char* kListHelp =
    "usage: ulmex list [--box BOX] [--json]\n"
    "  BOX: own (incoming mail, default), broadcast, sent, local (the whole local box),\n"
    "       local-in, local-out, local-broadcast\n"
    "  one line per envelope: its number (1, 2, 3 ... in the order listed, as receive, show\n"
    "  and delete take it), date, sender, subject, files; sent tells sent-item or receipt,\n"
    "  local-out waiting or sent, local also received\n"
    "  --json: an array of envelopes with every field of the record, \"number\" and\n"
    "          \"entryKind\"; \"status_name\" and each recipient's \"state_name\" name the numbers\n";
constexpr const char* kSendHelp =
    "usage: ulmex send --to ADDR [--to ADDR ...] --subject TEXT [--text TEXT | --text-file FILE] [FILE ...]\n"
    "                  [--keep-copy] [--json]\n"
    "       ulmex send --pending [--keep-copy] [--json]\n"
    "  ADDR: NAME.NODE, GATEWAY.NODE\\external-address, or a name of the address book: an\n"
    "        addressee's description, or a group's (every addressee in it, each once), in any\n"
    "        letter case\n"
    "  the text (UTF-8) goes as the letter's text file; FILEs are attached as they are (a name\n"
    "  cut to the post office's 8 and 3 characters is announced first)\n"
    "  prints the delivery of each recipient; exit 1 when the letter reached none\n"
    "  a letter that cannot go now (the log-on refused, the post office away) is kept in the\n"
    "  local box, and the command says so\n"
    "  --keep-copy: keeps the packed copy of a delivered letter in the local mail folder (by\n"
    "  default it goes once the letter has reached a recipient)\n"
    "  --pending: sends the letters kept in the local box, oldest first; prints each one sent\n"
    "  --json: {\"result\": \"sent\"|\"kept\"|\"failed\", \"envelope\": the sent item, or the\n"
    "          kept letter}; with --pending an array of them (\"sent-by-another-program\" for a\n"
    "          letter another program of the workstation sent meanwhile)\n";
constexpr const char* kReceiveHelp =
    "usage: ulmex receive [--box BOX] NUMBER --into DIR [--raw] [--json]\n"
    "       ulmex receive [--box BOX] --position POS --into DIR [--raw] [--json]\n"
    "       ulmex receive [--box BOX] --all --into DIR [--raw] [--json]\n"
    "  BOX: as for list (default own); NUMBER: as the last ulmex list of the box numbered\n"
    "  it (refused when that envelope is gone since); POS: an entry position (entryPosition\n"
    "  of list --json; --entry POS is the same); --all: every envelope of the box\n"
    "  DIR (created when missing) gets each file under the name the letter gives it, never\n"
    "  replacing a file: a name that is taken becomes NAME (2).EXT, NAME (3).EXT, ...; the\n"
    "  letter's text (QZMAIL.TXT) is written as UTF-8 with this system's line ends, named\n"
    "  after the letter: \"DATE SENDER SUBJECT.txt\"\n"
    "  --raw: the files as the library delivers them: M??????.FIL, the text in the DOS code\n"
    "  page with CR LF lines\n"
    "  prints each received envelope, then one line per file: its name, where it now is and\n"
    "  the file it was delivered as; --json: an array of the envelopes as list --json shows\n"
    "  them, each file with \"delivered\" and \"file\" (null when it was not moved)\n"
    "  an envelope is received only with every one of its files; one that cannot be stays\n"
    "  where it was, and the command says why and exits 1 (the others are still received);\n"
    "  a file that cannot be moved after the receive stays as delivered, and the command\n"
    "  says where and exits 1\n"
    "  a receive that was cut off (the program killed) is finished by the next one, which\n"
    "  then also prints that envelope\n"
    "       ulmex receive --maildir DIR [--box BOX] (NUMBER | --position POS | --all)\n"
    "  each letter as one Internet message into the Maildir DIR (created when missing); a\n"
    "  letter already there (the same Message-ID) is not written again\n";
constexpr const char* kDeleteHelp =
    "usage: ulmex delete [--box BOX] (NUMBER | --position POS) [--json]\n"
    "  BOX: as for list (default own); NUMBER, POS: as for receive\n"
    "  deletes the envelope for this user and prints it\n"
    "  --json: {\"result\": \"deleted\", \"envelope\": the envelope as it was listed}\n";

constexpr const char* kShowHelp =
    "usage: ulmex show [--box BOX] (NUMBER | --position POS) [--save DIR] [--json]\n"
    "  BOX: as for list (default own); NUMBER, POS: as for receive\n"
    "  prints the letter's header, its text (UTF-8) and its files with their sizes, read\n"
    "  from where it lies without receiving it: the letter stays new, nothing is marked\n"
    "  --save DIR (created when missing): copies of the files, under the names the letter\n"
    "  gives them (the text named after the letter), never replacing a file\n"
    "  --json: {\"number\", \"envelope\" as list --json shows it, \"senderName\", \"text\",\n"
    "          \"files\": [{\"name\", \"size\", \"letterText\", \"saved\"}]}\n";
constexpr const char* kGroupHelp =
    "usage: ulmex group NAME [--expand] [--json]\n"
    "  the direct members of the group named NAME in the address book (sub-groups and\n"
    "  gateways as one line each); --expand: every addressee at every depth, each once\n"
    "  one line each: address, name, kind, address-book id\n";
constexpr const char* kResolveHelp =
    "usage: ulmex resolve ADDR ... [--json]\n"
    "  each typed address (NAME.NODE, GATEWAY.NODE\\external, or a group's name) completed\n"
    "  from the address book; id 0 when the book does not hold it\n";

}  // namespace

// The window backend must be settled before anything of the platform asks for it. Then the message
// fallback and the library's message watch are installed, and only after that is a command
// dispatched, so every message box a command causes is caught.
int main(int argc, char** argv) {
  // A command-line program keeps its windows in memory unless asked: ULMEX_UI=qt shows the
  // library's windows on the display, as for every program of the platform. pick shows a
  // window, so it takes the platform's own choice (a display when there is one).
  const bool shows_windows = argc > 1 && std::string(argv[1]) == "pick";
  const char* ui = std::getenv("ULMEX_UI");
  // ULMEX_UI is only set when it is unset or empty, and its value is never replaced. A user's
  // ULMEX_UI=qt is kept, and pick leaves the variable alone so the platform chooses.
  if (!shows_windows && (ui == nullptr || *ui == '\0')) setenv("ULMEX_UI", "headless", 1);
  // The decision rests on the backend the platform reports, not on the variable, so printing and
  // answering follow whatever backend was actually chosen.
  const bool headless = std::strcmp(platform::window_backend_name(), "headless") == 0;
  // Headless nobody can answer the library's message boxes: they are printed and confirmed.
  if (headless) platform::automation::set_fallback(platform::automation::Fallback::press_enter);
  // On a display the messages are still noted, not printed, so StartFailed, SeeAbove and the text
  // counts work under either backend.
  cli::WatchLibraryMessages(headless);
  cli::SayFileWaits();

  // Every argument after the program name; under the sendmail name, all of them belong to
  // sendmail's own command line.
  const Args all(argv + 1, argv + argc);
  // Installed (linked) as sendmail, ulmex takes sendmail's command line: mail programs, cron
  // and scripts call it so.
  if (const char* slash = std::strrchr(argv[0], '/'); std::strcmp(slash != nullptr ? slash + 1 : argv[0], "sendmail") == 0)
    return cli::internet::RunAsSendmail(all);
  // No command at all is a wrong command line: the usage goes to stderr with status 2.
  if (all.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The command word is dropped, so each handler parses only its own options and operands.
  const Args args(all.begin() + 1, all.end());
  const std::string& command = all[0];
  // Help and --version are tested before the table lookup, so neither is taken for an unknown
  // command. The comma operator prints first and then yields 0.
  if (tools::IsHelpFlag(command)) return std::fputs(kUsage, stdout), 0;
  if (command == "--version") return std::printf("ulmex %s\n", ULMEX_VERSION), 0;
  // Maps each command word to its help text and handler, and is built once. The word "sendmail"
  // reaches the Sendmail handler with the arguments after it, not RunAsSendmail with the whole
  // line.
  static const std::map<std::string, std::pair<const char*, int (*)(const Args&)>> kCommands = {
      {"whoami", {kWhoAmIHelp, cli::WhoAmI}}, {"list", {kListHelp, cli::List}}, {"send", {kSendHelp, cli::Send}},
      {"receive", {kReceiveHelp, cli::Receive}}, {"delete", {kDeleteHelp, cli::Delete}},
      {"show", {kShowHelp, cli::Show}},
      {"group", {kGroupHelp, cli::Group}},       {"resolve", {kResolveHelp, cli::Resolve}},
      {"address", {cli::kAddressHelp, cli::Address}}, {"pick", {cli::kPickHelp, cli::Pick}},
      {"sendmail", {cli::internet::kSendmailHelp, cli::internet::Sendmail}},
      {"deliver", {cli::internet::kDeliverHelp, cli::internet::Deliver}},
      {"gateway", {cli::internet::kGatewayHelp, cli::internet::Gateway}}};
  // A word not in the table is named on stderr, followed by the full usage, with exit 2.
  auto found = kCommands.find(command);
  if (found == kCommands.end()) {
    std::fprintf(stderr, "ulmex: unknown command %s\n%s", command.c_str(), kUsage);
    return 2;
  }
  // The handler's return value is the program's exit status.
  try {
    return found->second.second(args);
  } catch (const tools::HelpRequest&) {
    return std::fputs(found->second.first, stdout), 0;
  } catch (const tools::UsageError& error) {
    // A usage error prints its message, then that command's help, on stderr with status 2, the
    // exit status kUsage gives for a wrong command line.
    std::fprintf(stderr, "ulmex: %s\n%s", error.what(), found->second.first);
    return 2;
  } catch (const std::exception& error) {
    // Any other exception is reported through Fail like other failures of the work. Its text is
    // printed after "ulmex: ".
    return cli::Fail(error.what());
  }
}

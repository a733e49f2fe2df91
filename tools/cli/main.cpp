// ulmex: the mail client on the command line, a client of the library like any other.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "tools/cli/client_session.h"
#include "tools/cli/envelope_output.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace {

using Args = std::vector<std::string>;

constexpr const char* kUsage =
    "usage: ulmex COMMAND ...\n"
    "  whoami\n"
    "      the configured user's mail name\n"
    "  list [--box own|broadcast|sent|local|local-in|local-out|local-broadcast] [--json]\n"
    "      the envelopes of a box (default own): entry position, date, sender, subject, files\n"
    "The workstation is the one named by ULMEX_ROOT (set it up with ulmex-po workstation).\n"
    "Exit status: 0 done, 1 the library reported a failure, 2 wrong command line.\n";

constexpr const char* kWhoAmIHelp = "usage: ulmex whoami\n  prints NAME.NODE of the configured user\n";
constexpr const char* kListHelp =
    "usage: ulmex list [--box BOX] [--json]\n"
    "  BOX: own (incoming mail, default), broadcast, sent, local (the whole local box),\n"
    "       local-in, local-out, local-broadcast\n"
    "  --json: an array of envelopes with every field of the record\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "ulmex: %s\n", message.c_str());
  return 1;
}

int WhoAmI(const Args& args) {
  tools::CommandLine line(args, {});
  line.expect_operands(0, "no operands");
  cli::ClientSession session;
  if (!session.Start()) return Fail("the mail session could not start (see the messages above)");
  char name[32] = {};
  EMLWhoAmI(name, sizeof name);
  std::printf("%s\n", tools::WinText(name).c_str());
  return 0;
}

int List(const Args& args) {
  static const std::map<std::string, uint16_t> kBoxes = {
      {"own", EML_BOX_USER},
      {"broadcast", EML_BOX_BROADCAST},
      {"sent", EML_BOX_SENT},
      {"local", EML_BOX_LOCAL_ALL},
      {"local-in", EML_BOX_LOCAL_RECEIVED},
      {"local-out", EML_BOX_LOCAL_OUTGOING},
      {"local-broadcast", EML_BOX_LOCAL_BROADCAST}};
  tools::CommandLine line(args, {.with_value = {"--box"}, .flags = {"--json"}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const std::string box = line.value("--box").value_or("own");
  auto kind = kBoxes.find(box);
  if (kind == kBoxes.end()) throw tools::UsageError("unknown box " + box);

  cli::ClientSession session;
  if (!session.Start()) return Fail("the mail session could not start (see the messages above)");
  // The local box is read without the post office.
  const bool post_office_box = kind->second <= EML_BOX_SENT;
  if (post_office_box && !session.Connect()) return Fail("the post office refused the log-on");
  nlohmann::json all = nlohmann::json::array();
  const bool json = line.flag("--json");
  const bool listed = session.List(kind->second, [&](const EMENVELOPE& envelope) {
    if (json)
      all.push_back(cli::EnvelopeJson(envelope));
    else
      std::printf("%s\n", cli::EnvelopeLine(envelope).c_str());
  });
  if (!listed) return Fail("the " + box + " box could not be read");
  if (json) tools::PrintJson(all);
  return 0;
}

bool WantsHelp(const Args& args) {
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A command-line program has no screen: windows live in memory, and the library's
  // message boxes are printed to stderr and answered with their default button.
  setenv("ULMEX_UI", "headless", 1);
  platform::automation::set_fallback(platform::automation::Fallback::press_enter);

  const Args all(argv + 1, argv + argc);
  if (all.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const Args args(all.begin() + 1, all.end());
  const std::string& command = all[0];
  if (command == "--help" || command == "-h") return std::fputs(kUsage, stdout), 0;
  static const std::map<std::string, std::pair<const char*, int (*)(const Args&)>> kCommands = {
      {"whoami", {kWhoAmIHelp, WhoAmI}}, {"list", {kListHelp, List}}};
  auto found = kCommands.find(command);
  if (found == kCommands.end()) {
    std::fprintf(stderr, "ulmex: unknown command %s\n%s", command.c_str(), kUsage);
    return 2;
  }
  if (WantsHelp(args)) return std::fputs(found->second.first, stdout), 0;
  try {
    return found->second.second(args);
  } catch (const tools::UsageError& error) {
    std::fprintf(stderr, "ulmex: %s\n%s", error.what(), found->second.first);
    return 2;
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}

// ulmex whoami, ulmex list
#include <cstdio>

#include "tools/cli/box_names.h"
#include "tools/cli/client_session.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_output.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "ulmex: %s\n", message.c_str());
  return status;
}

int WhoAmI(const Args& args) {
  tools::CommandLine line(args, {});
  line.expect_operands(0, "no operands");
  ClientSession session;
  if (!session.Start()) return StartFailed();
  char name[32] = {};
  EMLWhoAmI(name, sizeof name);
  std::printf("%s\n", tools::WinText(name).c_str());
  return 0;
}

int List(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--box"}, .flags = {"--json"}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const std::string box = line.value("--box").value_or("own");
  const uint16_t box_kind = BoxKind(box);

  ClientSession session;
  if (!session.Start()) return StartFailed();
  if (IsPostOfficeBox(box_kind) && !session.Connect()) return LogOnRefused();
  nlohmann::json all = nlohmann::json::array();
  const bool json = line.flag("--json");
  const bool listed = session.List(box_kind, [&](const EMENVELOPE& envelope) {
    if (json)
      all.push_back(EnvelopeJson(envelope));
    else
      std::printf("%s\n", EnvelopeLine(envelope).c_str());
  });
  if (!listed) return Fail("the " + box + " box could not be read");
  if (json) tools::PrintJson(all);
  return 0;
}

}  // namespace cli

// ulmex send --to ADDR [--to ADDR ...] --subject TEXT [--text TEXT | --text-file FILE] [FILE ...]
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <fstream>
#include <sstream>

#include "tools/cli/client_session.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/commands.h"
#include "tools/cli/outgoing_letter.h"
#include "tools/cli/recipients.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw tools::UsageError("cannot read the text file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* DeliveryWords(uint8_t state) {
  switch (state) {
    case EML_DELIVERY_BOX: return "delivered into the box";
    case EML_DELIVERY_NODE: return "handed to its node";
    default: return "not delivered: no box for this address";
  }
}

}  // namespace

int Send(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--to", "--subject", "--text", "--text-file"}, .flags = {}, .repeatable = {"--to"}});
  if (line.value("--text") && line.value("--text-file")) throw tools::UsageError("give --text or --text-file, not both");
  std::optional<std::string> text = line.value("--text");
  if (auto file = line.value("--text-file")) text = ReadTextFile(*file);
  const std::string subject = line.required("--subject");

  ClientSession session;
  if (!session.Start()) return StartFailed();
  // Names of the address book (a group, an addressee's description) become their addresses.
  const OutgoingLetter letter(ResolveRecipients(line.values("--to")), subject, text, line.operands());
  const bool online = session.Connect();
  // The notice carries the library's copy; the delivery of each recipient is recorded in
  // the central record, which the sent-items listing shows.
  std::optional<std::array<uint8_t, 6>> sent_stamp;
  const uint16_t result = session.Send(letter.envelope(), [&](const EMENVELOPE& sent) {
    sent_stamp.emplace();
    std::copy(std::begin(sent.stamp), std::end(sent.stamp), sent_stamp->begin());
  });
  bool any_delivered = false;
  if (result == 0 && sent_stamp) {
    session.List(EML_BOX_SENT, [&](const EMENVELOPE& item) {
      if (!std::equal(std::begin(item.stamp), std::end(item.stamp), sent_stamp->begin())) return;
      for (int i = 0; item.recipients != nullptr && i < item.recipients->count; ++i) {
        const EMADDRESSITEM& to = *item.recipients->items[i];
        any_delivered = any_delivered || to.state == EML_DELIVERY_BOX || to.state == EML_DELIVERY_NODE;
        std::printf("%s: %s\n", tools::DosText(to.address ? to.address : "").c_str(), DeliveryWords(to.state));
      }
    });
  }
  if (!online) return Fail("the post office refused the log-on; the letter waits in the local box");
  if (result != 0) return Fail("the letter was not sent (see the messages above)");
  if (!any_delivered) return Fail("the letter reached none of its recipients");
  return 0;
}

}  // namespace cli

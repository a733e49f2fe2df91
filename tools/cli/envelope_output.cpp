#include "tools/cli/envelope_output.h"

#include <cstdio>

#include "tools/cli/status_names.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

std::string Text(const char* cp866) { return cp866 ? tools::DosText(cp866) : std::string(); }
nlohmann::json TextOrNull(const char* cp866) { return cp866 ? nlohmann::json(tools::DosText(cp866)) : nlohmann::json(nullptr); }

std::string StampText(const uint8_t (&s)[6], bool iso) {
  char text[32];
  if (iso)
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", 1900 + s[2], s[1], s[0], s[3], s[4], s[5]);
  else
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", s[0], s[1], 1900 + s[2], s[3], s[4], s[5]);
  return text;
}

nlohmann::json AddressJson(const EMADDRESSITEM& item) {
  return {{"address", TextOrNull(item.address)}, {"name", TextOrNull(item.name)}, {"kind", item.kind},
          {"stamp", StampJson(item.stamp)},       {"state", item.state},           {"addressBookId", item.addressBookId}};
}

}  // namespace

nlohmann::json StampJson(const uint8_t (&stamp)[6]) {
  bool empty = true;
  for (uint8_t b : stamp) empty = empty && b == 0;
  return empty ? nlohmann::json(nullptr) : nlohmann::json(StampText(stamp, true));
}

std::string EnvelopeLine(const EMENVELOPE& e) {
  std::string files;
  if (e.files != nullptr)
    for (int i = 0; i < e.files->count; ++i) files += (i ? "," : "") + Text(e.files->items[i]->name);
  return std::to_string(e.entryPosition) + "  " + StampText(e.stamp, false) + "  " + Text(e.sender.address) + "  " +
         Text(e.subject) + "  " + (files.empty() ? "-" : files);
}

nlohmann::json EnvelopeJson(const EMENVELOPE& e) {
  nlohmann::json files = nlohmann::json::array(), recipients = nlohmann::json::array();
  if (e.files != nullptr)
    for (int i = 0; i < e.files->count; ++i) {
      const EMFILEITEM& f = *e.files->items[i];
      files.push_back({{"name", TextOrNull(f.name)}, {"storedFile", TextOrNull(f.storedFile)}, {"flags", f.flags},
                       {"packed", (f.flags & EML_FILE_PACKED) != 0}, {"mark", f.mark ? std::string(1, static_cast<char>(f.mark)) : ""}});
    }
  if (e.recipients != nullptr)
    for (int i = 0; i < e.recipients->count; ++i) {
      nlohmann::json recipient = AddressJson(*e.recipients->items[i]);
      recipient["state_name"] = DeliveryStateName(e.recipients->items[i]->state);
      recipients.push_back(std::move(recipient));
    }
  const size_t reference_length = e.referenceLength <= EML_REFERENCE_MAX ? e.referenceLength : EML_REFERENCE_MAX;
  return {{"centralPosition", e.centralPosition},
          {"entryPosition", e.entryPosition},
          {"reference", tools::DosText(std::string(e.reference, reference_length))},
          {"boxKind", e.boxKind},
          {"status", e.status},
          {"status_name", StatusName(e.status)},
          {"stamp", StampJson(e.stamp)},
          {"size", e.size},
          {"sender", AddressJson(e.sender)},
          {"subject", TextOrNull(e.subject)},
          {"files", files},
          {"recipients", recipients}};
}

}  // namespace cli

// EMLMailNameState: why a letter could not reach a mail name. A user removed from the
// registry keeps the box and the mail in it, but gets no new letters: such a name is told
// apart from one the post office never knew.
#include "platform/dos_files.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/mail_names.h"

extern "C" uint16_t WINAPI EMLMailNameState(uint16_t session, const char* address) {
  using namespace envelopes;
  if (address == nullptr || SessionWindow(session) == 0) return EML_NAME_UNKNOWN;
  const AddressParts parts = SplitAddress(address);
  if (FindBoxPath(parts.name, parts.host)) return EML_NAME_REACHABLE;
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (parts.host != settings.host || !settings.post_office_dir) return EML_NAME_UNKNOWN;
  const std::optional<PlainName> owner = PlainName::Check(parts.name, "box");
  if (!owner) return EML_NAME_UNKNOWN;
  return platform::access(PostOfficeFile(owner->BoxFile()).c_str(), 0) == 0 ? EML_NAME_REMOVED : EML_NAME_UNKNOWN;
}

// SendLetter: the letter's envelope, built with the shared envelope operations and handed to
// the library that the notifier binds by name for this one operation.
#include "vantrel/send_letter.h"

#include <cstring>
#include <memory>
#include <optional>

#include "common/cyrillic.h"
#include "common/envelope_records.h"
#include "vantrel/mail_binding.h"
#include "vantrel/notifier_state.h"
#include "vantrel/send_letter_text_file.h"
#include "vantrel/settings.h"

namespace vantrel {
namespace {

using EmlGetConnectionTypeProc = uint16_t (*)();  // "EMLGetConnectionType"
constexpr uint16_t kLoggedOn = 1;                 // PO_TYPE_LAN
constexpr uint8_t kLetterBoxKind = 5;

// Characters the DOS code page lacks take their common form, as the command-line client's.
std::string ToDos(const std::string& win) { return WinToDos(std::string_view(win)); }

bool sending = false;

// The library bound for one letter, released on every way out.
struct BoundLibrary {
  uint16_t session = 0;
  explicit BoundLibrary(HWND client) {
    sending = true;
    session = BindMailLibrary(client, Notifier().program_directory, SessionUserType());
  }
  ~BoundLibrary() {
    ReleaseMailLibrary();
    sending = false;
  }
  BoundLibrary(const BoundLibrary&) = delete;
  BoundLibrary& operator=(const BoundLibrary&) = delete;
};

struct EnvelopeDeleter {
  void operator()(EMENVELOPE* envelope) const { envelope_records::FreeEnvelope(envelope); }
};
using EnvelopePtr = std::unique_ptr<EMENVELOPE, EnvelopeDeleter>;

// The user's mail name as the library reports it ("IVANOV.AAA"), or empty.
std::string WhoAmI() {
  auto who_am_i = BoundMailFunction<EmlWhoAmIProc>("EMLWhoAmI");
  if (!who_am_i) return {};
  char name[128] = {};
  who_am_i(name, sizeof name - 1);
  return name;
}

EnvelopePtr BuildEnvelope(const std::string& address, const std::string& subject, const LetterTextFile* text_file) {
  EnvelopePtr envelope(envelope_records::NewEnvelope());
  if (auto new_id = BoundMailFunction<EmlGetNewEnvIdProc>("EMLGetNewEnvId")) new_id(envelope->stamp);
  envelope->boxKind = kLetterBoxKind;
  envelope->status = EML_STATUS_NEW;
  // The logged-on user signs the letter; without a name the library puts it in itself.
  const std::string me = WhoAmI();
  if (!me.empty()) {
    envelope->sender.address = envelope_records::CopyText(me.c_str());
    envelope->sender.name = envelope_records::CopyText(me.c_str());
  }
  envelope->subject = envelope_records::CopyText(ToDos(subject).c_str());
  envelope->referenceLength = 0;
  std::memset(envelope->reference, 0, sizeof envelope->reference);
  envelope->size = 27893;
  if (text_file) {
    EMFILEITEM* item = envelope_records::NewFileItem();
    item->name = envelope_records::CopyText(text_file->path().c_str());
    envelope_records::AppendFileItem(envelope->files, item);
  }
  // Post-office names are code page 866, as the boxes and the registry hold them.
  const std::string dos_address = ToDos(address);
  EMADDRESSITEM* recipient = envelope_records::NewAddressItem();
  recipient->address = envelope_records::CopyText(dos_address.c_str());
  recipient->name = envelope_records::CopyText(dos_address.c_str());
  recipient->kind = address.find('\\') != std::string::npos ? EML_ADDR_EXTERNAL : EML_ADDR_INDIVIDUAL;
  envelope_records::AppendAddressItem(envelope->recipients, recipient);
  return envelope;
}

}  // namespace

bool SendingLetter() { return sending; }

LetterOutcome SendLetter(HWND client, const std::string& address, const std::string& subject,
                         const std::string& text) {
  if (MailProgramsRunning()) return LetterOutcome::kMailProgramRunning;

  std::optional<LetterTextFile> text_file;
  if (!text.empty()) {
    text_file.emplace(ToDos(text));
    if (!text_file->ok()) return LetterOutcome::kTextFileFailed;
  }

  BoundLibrary library(client);
  auto send = BoundMailFunction<EmlSendEnvelopeProc>("EMLSendEnvelope");
  if (library.session == 0 || !send) return LetterOutcome::kLibraryUnavailable;

  EnvelopePtr envelope = BuildEnvelope(address, subject, text_file ? &*text_file : nullptr);
  if (send(library.session, envelope.get()) == 0) return LetterOutcome::kSent;
  // A new envelope that could not go out is kept in the local box when the workstation is not
  // logged on; logged on, the delivery itself failed.
  auto connection = BoundMailFunction<EmlGetConnectionTypeProc>("EMLGetConnectionType");
  if (connection && connection() != kLoggedOn) return LetterOutcome::kSavedForLater;
  return LetterOutcome::kSendFailed;
}

}  // namespace vantrel

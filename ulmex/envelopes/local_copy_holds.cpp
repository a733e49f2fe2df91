/*
 * Takes the two holds a send needs on a local copy. SendingClaim creates a claim file named after
 * the entry's index and opens it denied to everyone; its destructor closes and removes the file.
 * HeldLocalCopy opens LMAIL.BOX and then LOCAL.BOX for update, denying other writers, and reads
 * the copy's entry through a separate shared reader to set its state. The state stays kUnavailable
 * unless all three opens succeed.
 */
#include "ulmex/envelopes/local_copy_holds.h"

#include <cstdio>

#include "formats/envelope_states.h"
#include "platform/dos_files.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/envelopes/mailbox_streams.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordBufferSize = 2048;
constexpr uint16_t kLocalEntryBufferSize = 512;

}  // namespace

SendingClaim::SendingClaim(int32_t entry_position) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (entry_position < 0 || !settings.local_mail_dir) return;
  char name[32];
  // The name uses the entry's index, not its byte offset: the entry at 2 * kBoxEntrySize names
  // S2.SND.
  std::snprintf(name, sizeof name, "S%ld.SND", static_cast<long>(entry_position / kBoxEntrySize));
  path_ = ulmex::JoinPath(*settings.local_mail_dir, name);
  // While another program holds the file, this open fails, handle_ stays negative and held() is
  // false.
  handle_ = platform::sopen(path_.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYRW);
}

SendingClaim::~SendingClaim() {
  // Only a held claim removes the file, so a failed claim never deletes another holder's file.
  if (handle_ < 0) return;
  platform::close(handle_);
  platform::remove(path_.c_str());
}

HeldLocalCopy::HeldLocalCopy(int32_t entry_position, int32_t central_position) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (central_position < 0 || entry_position < 0 || !settings.local_mail_dir) return;
  records_path_ = ulmex::JoinPath(*settings.local_mail_dir, "LMAIL.BOX");
  box_path_ = ulmex::JoinPath(*settings.local_mail_dir, "LOCAL.BOX");
  records_ = std::make_unique<ulmex::TFOstream>(records_path_.c_str(), ulmex::TFOstream::kUpdate, kRecordBufferSize,
                                                SH_DENYWR);
  if (records_->state() != ulmex::kStreamGood) return;
  box_ = std::make_unique<ulmex::TFOstream>(box_path_.c_str(), ulmex::TFOstream::kUpdate, kLocalEntryBufferSize,
                                            SH_DENYWR);
  if (box_->state() != ulmex::kStreamGood) return;
  // box_ only writes, so the entry is read through a separate reader.
  ulmex::TFIstream in(box_path_.c_str(), kLocalEntryBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return;
  // From here on, any mismatch means kOther, because the files are open.
  state_ = State::kOther;
  in.Seek(entry_position, SEEK_SET);
  UserBox entry;
  ReadBoxEntry(in, entry);
  if (in.state() != ulmex::kStreamGood || entry.marker != kEntryLive || entry.kind != kEntryLocalOutgoing ||
      entry.position != central_position)
    return;
  // The sent status is tested first, so any other local outgoing status means kWaiting, and
  // anything else stays kOther.
  if (entry.status == EML_STATUS_SENT) state_ = State::kSentAlready;
  else if (IsLocalOutgoingStatus(entry.status)) state_ = State::kWaiting;
}

}  // namespace envelopes

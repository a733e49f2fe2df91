// The holds a send takes on the local copy of a letter: the claim that makes one program of
// the workstation at a time send it, and the short hold of LMAIL.BOX and LOCAL.BOX under
// which it is checked before the delivery and marked sent after it. A cut-off send finished
// by the next one (send_recovery.h) takes the same holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/mailbox_records.h"
#include "ulmex/core/file_streams.h"

namespace envelopes {

// Only one program of the workstation sends a given local copy at a time: it holds the
// copy's claim file (local mail directory, "S" + the entry's index + ".SND") open and
// denied to everyone until the copy is marked sent. The file is made by the first claim and
// removed by the holder; one left behind by a program that died is claimed again, as
// nothing holds it open any more.
class SendingClaim {
 public:
  // entry_position: of the copy's LOCAL.BOX entry; a negative one claims nothing.
  explicit SendingClaim(int32_t entry_position);
  ~SendingClaim();
  SendingClaim(const SendingClaim&) = delete;
  SendingClaim& operator=(const SendingClaim&) = delete;

  bool held() const { return handle_ >= 0; }

 private:
  std::string path_;
  int handle_ = -1;
};

// The local copy of a letter, with LMAIL.BOX and LOCAL.BOX held for update against the other
// programs of the workstation (readers stay in) while this object lives, and its LOCAL.BOX
// entry read under that hold. The holds are short: the delivery between the check and the
// mark runs without them, so other programs' saves never wait for it.
class HeldLocalCopy {
 public:
  enum class State {
    kUnavailable,  // the local box files cannot be opened or read now
    kOther,        // the entry there is not this copy (gone, or another letter's)
    kWaiting,
    kSentAlready,
  };

  // The copy whose LOCAL.BOX entry stands at entry_position and whose LMAIL.BOX record stands
  // at central_position.
  HeldLocalCopy(int32_t entry_position, int32_t central_position);

  State state() const { return state_; }
  ulmex::TFOstream& records() { return *records_; }
  ulmex::TFOstream& box() { return *box_; }
  const std::string& records_path() const { return records_path_; }

 private:
  std::string records_path_, box_path_;
  std::unique_ptr<ulmex::TFOstream> records_, box_;
  State state_ = State::kUnavailable;
};

}  // namespace envelopes

// An envelope the library made (a working copy of a client's envelope, or one built from the
// boxes), released with FreeEnvelope when its owner is destroyed.
#pragma once

#include <memory>

#include "common/envelope_records.h"
#include "ulmex/envelope.h"

namespace envelopes {

struct EnvelopeRelease {
  void operator()(EMENVELOPE* envelope) const { envelope_records::FreeEnvelope(envelope); }
};
using OwnedEnvelope = std::unique_ptr<EMENVELOPE, EnvelopeRelease>;

// The library's own working copy of an envelope; the original stays as it is.
inline OwnedEnvelope CopyOfEnvelope(const EMENVELOPE& envelope) {
  return OwnedEnvelope(envelope_records::CloneEnvelope(&envelope));
}

}  // namespace envelopes

// Packing of a new envelope's files: each file gets a stored copy mNNNNNN.fil in the local
// file directory, a ZIP archive made by the archiver module when the [ArcParam] settings
// say packing is worthwhile, else a plain copy; the envelope's size becomes the total size
// of its stored copies.
#pragma once

#include <string_view>

#include "ulmex/core/mail_settings.h"
#include "ulmex/envelope.h"

namespace envelopes {

// Whether a file would be packed, before its size is known: packing is on, the extension
// is not one of ARCEXT's (an entry matches every extension it begins, HI matches HIS) and
// the file's own name has no Cyrillic letters (code 128 and above).
bool PackingWanted(const ulmex::ArcSettings& arc, std::string_view path);

// Stores every file of the envelope.
void PackEnvelope(EMENVELOPE& envelope);

}  // namespace envelopes

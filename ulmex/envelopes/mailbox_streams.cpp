/*
 * Binds the box-entry and central-record codecs to the buffered streams. Readers decode through
 * StreamFieldReader, and writers encode into bytes that are then written in one call.
 */
#include "ulmex/envelopes/mailbox_streams.h"

#include <vector>

namespace envelopes {

ulmex::TFIstream& ReadBoxEntry(ulmex::TFIstream& in, UserBox& entry) {
  StreamFieldReader reader(in);
  DecodeBoxEntry(reader, entry);
  return in;
}

ulmex::TFOstream& WriteBoxEntry(ulmex::TFOstream& out, const UserBox& entry) {
  const BoxEntryBytes bytes = EncodeBoxEntry(entry);
  return out.WriteBytes(bytes.data(), bytes.size());
}

RecordRead ReadCentralRecord(ulmex::TFIstream& in, MailBox& record) {
  StreamFieldReader reader(in);
  return DecodeCentralRecord(reader, record);
}

ulmex::TFOstream& WriteCentralRecord(ulmex::TFOstream& out, const MailBox& record) {
  std::vector<uint8_t> bytes;
  // Unlike the fixed BoxEntryBytes, the record goes into a vector whose length the encoder sets.
  EncodeCentralRecord(record, bytes);
  return out.WriteBytes(bytes.data(), bytes.size());
}

}  // namespace envelopes

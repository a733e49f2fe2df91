// The record codecs over the library's buffered file streams: how the listing, receiving,
// sending and deleting read and write box entries and central records in the mailbox files.
#pragma once

#include "ulmex/core/file_streams.h"
#include "formats/box_entry_codec.h"
#include "formats/central_record_codec.h"

namespace envelopes {

// Field reader of the codecs over an input stream; Failed() once the stream has failed.
class StreamFieldReader {
 public:
  explicit StreamFieldReader(ulmex::TFIstream& stream) : stream_(stream) {}
  uint8_t Byte() {
    uint8_t value = 0;
    stream_.ReadByte(value);
    return value;
  }
  uint16_t Word() {
    uint16_t value = 0;
    stream_.ReadWord(value);
    return value;
  }
  uint32_t Long() {
    uint32_t value = 0;
    stream_.ReadLong(value);
    return value;
  }
  void Bytes(void* destination, size_t count) { stream_.ReadBytes(destination, count); }
  bool Failed() const { return stream_.state() != ulmex::kStreamGood; }

 private:
  ulmex::TFIstream& stream_;
};

// 13 bytes; the caller tests the stream state (end of the box file).
ulmex::TFIstream& ReadBoxEntry(ulmex::TFIstream& in, UserBox& entry);
ulmex::TFOstream& WriteBoxEntry(ulmex::TFOstream& out, const UserBox& entry);

// A record that fails its checks comes back released; see DecodeCentralRecord.
RecordRead ReadCentralRecord(ulmex::TFIstream& in, MailBox& record);
ulmex::TFOstream& WriteCentralRecord(ulmex::TFOstream& out, const MailBox& record);

}  // namespace envelopes

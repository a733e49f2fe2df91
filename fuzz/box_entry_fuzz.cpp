// Box entries (13 bytes) as a box file holds them, one after another: every entry read is
// written back byte for byte, and a short last entry reads as zeros and reports the cut.
#include <cstring>

#include "fuzz_support.h"
#include "formats/box_entry_codec.h"
#include "formats/field_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  envelopes::BufferReader in(data, size);
  size_t at = 0;
  while (at < size) {
    envelopes::UserBox entry;
    envelopes::DecodeBoxEntry(in, entry);
    const auto bytes = envelopes::EncodeBoxEntry(entry);
    const size_t whole = size - at < envelopes::kBoxEntrySize ? size - at : envelopes::kBoxEntrySize;
    FUZZ_CHECK(in.Failed() == (whole < envelopes::kBoxEntrySize));
    FUZZ_CHECK(std::memcmp(bytes.data(), data + at, whole) == 0);
    for (size_t i = whole; i < bytes.size(); ++i) FUZZ_CHECK(bytes[i] == 0);
    at += whole;
  }
  return 0;
}

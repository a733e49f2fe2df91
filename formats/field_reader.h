// Little-endian field readers for the record codecs.
//
// A codec reads through any type with Byte(), Word(), Long(), Bytes(dst, n) and Failed().
// Once a reader has failed (its data ended inside a field) it yields zeros, so a truncated
// or garbage file can never make a codec read past what it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace envelopes {

// Word() and Long() of a reader that has Byte(): the files are little-endian throughout.
template <typename Reader>
class LittleEndianFields {
 public:
  uint16_t Word() {
    Reader& reader = static_cast<Reader&>(*this);
    const uint16_t low = reader.Byte();
    return static_cast<uint16_t>(low | (reader.Byte() << 8));
  }
  uint32_t Long() {
    const uint32_t low = Word();
    return low | (static_cast<uint32_t>(Word()) << 16);
  }
};

class BufferReader : public LittleEndianFields<BufferReader> {
 public:
  BufferReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  uint8_t Byte() {
    if (failed_ || offset_ >= size_) {
      failed_ = true;
      return 0;
    }
    return data_[offset_++];
  }
  void Bytes(void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    const size_t available = failed_ || offset_ > size_ ? 0 : size_ - offset_;
    const size_t taken = count < available ? count : available;
    if (taken > 0) std::memcpy(out, data_ + offset_, taken);
    if (count > taken) std::memset(out + taken, 0, count - taken);
    offset_ += taken;
    if (taken < count) failed_ = true;
  }
  bool Failed() const { return failed_; }
  size_t Offset() const { return offset_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  bool failed_ = false;
};

}  // namespace envelopes

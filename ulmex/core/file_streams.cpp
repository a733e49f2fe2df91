#include "ulmex/core/file_streams.h"

#include <new>

#include "ulmex/core/open_retry.h"

namespace ulmex {

// ---- input ---------------------------------------------------------------------------------

TFIstream::TFIstream(const char* path, uint16_t buffer_size, int share_mode) {
  file_ = OpenRetry(path, "rb", share_mode);
  if (!file_) {
    state_ = kStreamNotOpened;
    return;
  }
  buffer_ = new (std::nothrow) uint8_t[buffer_size > 0 ? buffer_size : 1];
  if (!buffer_) {
    platform::fclose(file_);
    file_ = nullptr;
    state_ = kStreamNoMemory;
    return;
  }
  size_ = buffer_size;
  next_ = end_ = buffer_;
  Refill();
}

TFIstream::~TFIstream() { Release(); }

void TFIstream::Release() {
  delete[] buffer_;
  buffer_ = next_ = end_ = nullptr;
  size_ = 0;
  if (file_) platform::fclose(file_);
  file_ = nullptr;
}

uint16_t TFIstream::Refill() {
  if (state_ != kStreamGood) return state_;
  if (!file_ || !buffer_) return state_ = kStreamEnd;
  count_ = static_cast<uint16_t>(platform::fread(buffer_, 1, size_, file_));
  if (count_ == 0) {
    Release();
    return state_ = kStreamEnd;
  }
  next_ = buffer_;
  end_ = buffer_ + count_;
  return state_;
}

uint32_t TFIstream::ReadValue(int bytes) {
  if (state_ != kStreamGood || !buffer_) return 0;
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    if (next_ == end_) {
      // A partly filled buffer was the last one: the data ends inside this value.
      if (end_ < buffer_ + size_) {
        state_ = kStreamShortData;
        break;
      }
      if (Refill() != kStreamGood) break;
    }
    value |= static_cast<uint32_t>(*next_++) << (8 * i);
  }
  return value;
}

TFIstream& TFIstream::ReadByte(uint8_t& value) {
  value = static_cast<uint8_t>(ReadValue(1));
  return *this;
}
TFIstream& TFIstream::ReadWord(uint16_t& value) {
  value = static_cast<uint16_t>(ReadValue(2));
  return *this;
}
TFIstream& TFIstream::ReadLong(uint32_t& value) {
  value = ReadValue(4);
  return *this;
}
TFIstream& TFIstream::ReadWord(int16_t& value) {
  value = static_cast<int16_t>(ReadValue(2));
  return *this;
}
TFIstream& TFIstream::ReadLong(int32_t& value) {
  value = static_cast<int32_t>(ReadValue(4));
  return *this;
}
TFIstream& TFIstream::ReadBytes(void* destination, size_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(ReadValue(1));
  return *this;
}

uint16_t TFIstream::Seek(int32_t offset, int origin) {
  if (!file_) return state_;
  platform::fseek(file_, offset, origin);
  return Refill();
}

int32_t TFIstream::Tell() const {
  if (!file_) return -1;
  return static_cast<int32_t>(platform::ftell(file_) - count_ + (next_ - buffer_));
}

// ---- output --------------------------------------------------------------------------------

TFOstream::TFOstream(const char* path, uint16_t open_mode, uint16_t buffer_size, int share_mode) {
  const char* mode = (open_mode & kCreate) ? "wb" : (open_mode & kUpdate) ? "r+b" : "ab";
  file_ = OpenRetry(path, mode, share_mode);
  if (!file_) {
    state_ = kStreamNotOpened;
    return;
  }
  if (!(open_mode & (kCreate | kUpdate))) platform::fseek(file_, 0, SEEK_END);
  buffer_ = new (std::nothrow) uint8_t[buffer_size > 0 ? buffer_size : 1];
  if (!buffer_) {
    platform::fclose(file_);
    file_ = nullptr;
    state_ = kStreamNoMemory;
    return;
  }
  size_ = buffer_size > 0 ? buffer_size : 1;
  next_ = buffer_;
  end_ = buffer_ + size_;
}

TFOstream::~TFOstream() {
  if (buffer_ && file_) Flush();
  Release();
}

void TFOstream::Release() {
  delete[] buffer_;
  buffer_ = next_ = end_ = nullptr;
  size_ = 0;
  if (file_) platform::fclose(file_);
  file_ = nullptr;
}

uint16_t TFOstream::Flush() {
  if (state_ != kStreamGood) return state_;
  if (!buffer_ || !file_) return state_ = kStreamWriteFailed;
  // Through the platform stream to the file, so that a full disk shows here and not
  // unnoticed at close.
  const size_t written = pending_ > 0 ? platform::fwrite(buffer_, 1, pending_, file_) : 0;
  if (written != pending_ || platform::fflush(file_) != 0) {
    Release();
    return state_ = kStreamWriteFailed;
  }
  pending_ = 0;
  next_ = buffer_;
  return state_;
}

void TFOstream::WriteValue(uint32_t value, int bytes) {
  if (state_ != kStreamGood || !buffer_) return;
  for (int i = 0; i < bytes; ++i) {
    if (next_ == end_ && Flush() != kStreamGood) return;
    *next_++ = static_cast<uint8_t>(value >> (8 * i));
    ++pending_;
  }
}

TFOstream& TFOstream::WriteByte(uint8_t value) {
  WriteValue(value, 1);
  return *this;
}
TFOstream& TFOstream::WriteWord(uint16_t value) {
  WriteValue(value, 2);
  return *this;
}
TFOstream& TFOstream::WriteLong(uint32_t value) {
  WriteValue(value, 4);
  return *this;
}
TFOstream& TFOstream::WriteBytes(const void* source, size_t count) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  for (size_t i = 0; i < count; ++i) WriteValue(in[i], 1);
  return *this;
}

uint16_t TFOstream::Seek(int32_t offset, int origin) {
  const uint16_t result = Flush();
  if (file_) platform::fseek(file_, offset, origin);
  return result;
}

int32_t TFOstream::Tell() const {
  if (!file_) return -1;
  return static_cast<int32_t>(platform::ftell(file_) + (next_ - buffer_));
}

}  // namespace ulmex

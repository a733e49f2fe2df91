// Buffered binary streams over the post-office files: single bytes and little-endian 16- and
// 32-bit numbers, one platform read or write per buffer. They never throw: a stream keeps a
// state code, and once it has failed every read yields zeros and every write is dropped,
// so a record reader or writer checks the state once at the end.
//
// An input stream reads straight from the platform stream's buffer, without a copy of its
// own, and only when a value is asked for: opening and seeking read nothing, so a reader
// that opens, seeks to one record and closes reads little more than that record. Its buffer
// size still divides the file into fills, as if each were read whole when reached: the data
// ending inside a fill gives state 5, at a fill's start state 2. Before either, the stream
// looks at the file once more, so it reads what another process appended meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos_files.h"

namespace ulmex {

enum StreamState : uint16_t {
  kStreamGood = 0,
  kStreamNotOpened = 1,  // the open failed (after OpenRetry's attempts)
  kStreamEnd = 2,        // input: a refill read nothing; buffer freed, file closed
  kStreamWriteFailed = 3,  // output: a flush wrote less than pending; buffer freed, file closed
  kStreamNoMemory = 4,   // no buffer could be allocated; file closed
  kStreamShortData = 5,  // input: the file ended inside a value; the file stays open
};

class TFIstream {
 public:
  // Opens path "rb" with OpenRetry and the share mode; an empty file gives state 2 at once.
  TFIstream(const char* path, uint16_t buffer_size, int share_mode);
  ~TFIstream();
  TFIstream(const TFIstream&) = delete;
  TFIstream& operator=(const TFIstream&) = delete;

  // origin 0 start, 1 the end of the current fill, 2 end; a fill starts there, state 2 when
  // the file has nothing there. A failed stream stays failed.
  uint16_t Seek(int32_t offset, int origin);
  // Position of the next unread byte, -1 when the file is closed.
  int32_t Tell() const;
  // The record readers take every field through these: the bytes at hand are taken inline,
  // the rest goes through More. A failed stream has no bytes at hand.
  TFIstream& ReadByte(uint8_t& value) {
    if (next_ != end_) {
      value = *next_++;
      return *this;
    }
    value = static_cast<uint8_t>(ReadValue(1));
    return *this;
  }
  TFIstream& ReadWord(uint16_t& value) {
    value = static_cast<uint16_t>(end_ - next_ >= 2 ? Take(2) : ReadValue(2));
    return *this;
  }
  TFIstream& ReadLong(uint32_t& value) {
    value = end_ - next_ >= 4 ? Take(4) : ReadValue(4);
    return *this;
  }
  TFIstream& ReadWord(int16_t& value) {
    uint16_t raw = 0;
    ReadWord(raw);
    value = static_cast<int16_t>(raw);
    return *this;
  }
  TFIstream& ReadLong(int32_t& value) {
    uint32_t raw = 0;
    ReadLong(raw);
    value = static_cast<int32_t>(raw);
    return *this;
  }
  // count single bytes, as ReadByte would take them (zeros from where the data ends).
  TFIstream& ReadBytes(void* destination, size_t count) {
    if (static_cast<size_t>(end_ - next_) >= count) {
      if (count > 0) std::memcpy(destination, next_, count);
      next_ += count;
      return *this;
    }
    return ReadBytesSlow(destination, count);
  }
  uint16_t state() const { return state_; }

 private:
  // A little-endian value of `bytes` bytes that lie at hand.
  uint32_t Take(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(next_[i]) << (8 * i);
    next_ += bytes;
    return value;
  }
  TFIstream& ReadBytesSlow(void* destination, size_t count);
  // Makes the next bytes of the data readable (at least `need` of them when the current fill
  // and the file hold them); false once the stream has failed.
  bool More(size_t need);
  uint32_t ReadValue(int bytes);
  void StartFill(int64_t position);
  void Release();

  const uint8_t* next_ = nullptr;  // next unread byte, in the platform stream's buffer
  const uint8_t* end_ = nullptr;   // end of the part of the current fill seen so far
  const uint8_t* view_ = nullptr;  // where the platform stream's position is
  int64_t fill_start_ = 0;         // file offset of the current fill
  uint32_t seen_ = 0;              // bytes of the current fill seen so far (up to size_)
  uint16_t size_ = 0;
  platform::DosFile* file_ = nullptr;
  uint16_t state_ = kStreamGood;
};

class TFOstream {
 public:
  // Open modes (kCreate wins over kUpdate).
  static constexpr uint16_t kAppend = 0;     // "ab", at the end of the file
  static constexpr uint16_t kUpdate = 2;     // "r+b", at the start; the file must exist
  static constexpr uint16_t kCreate = 4096;  // "wb", a new or emptied file

  TFOstream(const char* path, uint16_t open_mode, uint16_t buffer_size, int share_mode);
  // Writes what is pending and closes.
  ~TFOstream();
  TFOstream(const TFOstream&) = delete;
  TFOstream& operator=(const TFOstream&) = delete;

  // Writes the pending bytes through to the file.
  uint16_t Flush();
  // Flushes, then moves the file position; the state of the flush.
  uint16_t Seek(int32_t offset, int origin);
  // Logical write position, -1 when the file is closed.
  int32_t Tell() const;
  TFOstream& WriteByte(uint8_t value);
  TFOstream& WriteWord(uint16_t value);
  TFOstream& WriteLong(uint32_t value);
  TFOstream& WriteBytes(const void* source, size_t count);
  uint16_t state() const { return state_; }

 private:
  void WriteValue(uint32_t value, int bytes);
  void Release();

  uint8_t* buffer_ = nullptr;
  uint8_t* next_ = nullptr;
  uint8_t* end_ = nullptr;
  uint16_t size_ = 0;
  uint16_t pending_ = 0;
  platform::DosFile* file_ = nullptr;
  uint16_t state_ = kStreamGood;
};

}  // namespace ulmex

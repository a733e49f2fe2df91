/*
 * Implements the buffered streams. The input stream keeps no buffer of its own: More peeks into
 * the platform stream's buffer with fpeek, moves the platform position past the bytes taken only
 * when more is needed, and counts bytes per fill of size_ to tell an end at a fill's start from
 * one inside it. The output stream collects bytes in its own buffer and writes and flushes them
 * when the buffer is full, on Flush and Seek, and at destruction. A hard failure releases the file
 * and buffers, which turns later calls into no-ops.
 */
#include "ulmex/core/file_streams.h"

#include <algorithm>
#include <cstring>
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
  size_ = buffer_size;
  // Nothing for the first fill: what a fill that reads nothing leaves.
  if (size_ == 0 || platform::filelength(platform::fileno(file_)) == 0) {
    Release();
    state_ = kStreamEnd;
  }
}

TFIstream::~TFIstream() { Release(); }

void TFIstream::Release() {
  next_ = end_ = view_ = nullptr;
  seen_ = 0;
  size_ = 0;
  if (file_) platform::fclose(file_);
  file_ = nullptr;
}

void TFIstream::StartFill(int64_t position) {
  fill_start_ = position;
  seen_ = 0;
  next_ = end_ = view_ = nullptr;
}

bool TFIstream::More(size_t need) {
  if (state_ != kStreamGood || !file_) return false;
  // The platform stream's position follows what was taken only when more is needed.
  if (next_ != view_) platform::fseek(file_, static_cast<long>(next_ - view_), SEEK_CUR);
  // A fill seen in full starts the next one: with size 512, the fill at 0 is followed by the fill
  // at 512.
  if (seen_ == size_) StartFill(fill_start_ + size_);
  const size_t left = size_ - seen_;
  const char* data = nullptr;
  // The peek asks for no more than the fill still holds, so fill boundaries count even when the
  // platform buffer holds more.
  const size_t available = platform::fpeek(file_, need < left ? need : left, &data);
  const size_t taken = available < left ? available : left;
  if (taken == 0) {
    // Nothing at a fill's start is a clean end (state 2, file closed); nothing after part of a
    // fill has been seen is short data (state 5).
    if (seen_ == 0) {
      Release();
      state_ = kStreamEnd;
    } else {
      state_ = kStreamShortData;  // the data ends inside this fill; the file stays open
    }
    return false;
  }
  // view_ marks the platform position, so the next More seeks forward by next_ - view_.
  view_ = next_ = reinterpret_cast<const uint8_t*>(data);
  end_ = next_ + taken;
  seen_ += static_cast<uint32_t>(taken);
  return true;
}

uint32_t TFIstream::ReadValue(int bytes) {
  if (state_ != kStreamGood || !file_) return 0;
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    // Asks for every byte the value still lacks. When More fails, the missing high bytes stay
    // zero: a word with one byte left keeps that byte as its low byte.
    if (next_ == end_ && !More(static_cast<size_t>(bytes - i))) break;
    value |= static_cast<uint32_t>(*next_++) << (8 * i);
  }
  return value;
}

TFIstream& TFIstream::ReadBytesSlow(void* destination, size_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  size_t done = 0;
  if (state_ == kStreamGood && file_) {
    while (done < count) {
      if (next_ == end_ && !More(count - done)) break;
      const size_t run = std::min(static_cast<size_t>(end_ - next_), count - done);
      std::memcpy(out + done, next_, run);
      next_ += run;
      done += run;
    }
  }
  // The bytes that could not be read are zeroed.
  if (done < count) std::memset(out + done, 0, count - done);
  return *this;
}

uint16_t TFIstream::Seek(int32_t offset, int origin) {
  if (!file_ || state_ != kStreamGood) return state_;
  const int64_t fill_end = fill_start_ + seen_;
  int64_t target = offset;
  // Origin 1 counts from fill_start_ + seen_, which is not Tell when seen bytes remain unread.
  if (origin == SEEK_CUR) target = fill_end + offset;
  if (origin == SEEK_END) target = platform::filelength(platform::fileno(file_)) + static_cast<int64_t>(offset);
  // A position before the start stays where the file is, at the end of the current fill.
  if (target < 0 || platform::fseek(file_, static_cast<long>(target), SEEK_SET) != 0) {
    target = fill_end;
    platform::fseek(file_, static_cast<long>(target), SEEK_SET);
  }
  // A fresh fill starts at the target, and More(1) peeks one byte so that the state already tells
  // whether the file has data there.
  StartFill(target);
  More(1);
  return state_;
}

int32_t TFIstream::Tell() const {
  if (!file_) return -1;
  // With a fill at 1024, 300 bytes seen and 20 of them unread, Tell is 1304.
  return static_cast<int32_t>(fill_start_ + seen_ - (end_ - next_));
}

// ---- output --------------------------------------------------------------------------------

TFOstream::TFOstream(const char* path, uint16_t open_mode, uint16_t buffer_size, int share_mode) {
  // kCreate is tested first, so it wins; neither bit means append.
  const char* mode = (open_mode & kCreate) ? "wb" : (open_mode & kUpdate) ? "r+b" : "ab";
  file_ = OpenRetry(path, mode, share_mode);
  if (!file_) {
    state_ = kStreamNotOpened;
    return;
  }
  // The explicit seek to the end lets Tell's ftell report the append position.
  if (!(open_mode & (kCreate | kUpdate))) platform::fseek(file_, 0, SEEK_END);
  // A buffer size of 0 still gets a 1-byte buffer.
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
  // A short write or a failed fflush closes the file and frees the buffer, so the pending bytes
  // are lost.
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
    // A full buffer is flushed before the next byte; a failed flush drops the rest of the value.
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
  // The pending bytes go out before the move, so they land at the old position.
  const uint16_t result = Flush();
  if (file_) platform::fseek(file_, offset, origin);
  return result;
}

int32_t TFOstream::Tell() const {
  if (!file_) return -1;
  // After a flush, ftell is the file's position, and the bytes still buffered lie ahead of it.
  return static_cast<int32_t>(platform::ftell(file_) + (next_ - buffer_));
}

}  // namespace ulmex

/*
 * Exercises the buffered binary streams on the post office drive. TFIstream reads little-endian
 * bytes, words and longs through a buffer of the given size, refilling whenever a value crosses
 * its end. TFOstream writes in append, update or create mode and writes each buffer out as it
 * fills. Calls chain, reads after a failure give zeros, and state() tells good data, data ending
 * inside a value, data ending at a value boundary and an unopened file apart. A child process
 * appends to a file while it is being read, and a fake clock counts the waits on a held file.
 */
#include "ulmex/core/file_streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "fixtures/bytes_read.h"
#include "fixtures/child_process.h"
#include "fixtures/post_office.h"
#include "platform/clock.h"

namespace ulmex {
namespace {

class Streams : public ::testing::Test {
 protected:
  std::filesystem::path Host(const std::string& name) { return ws.post_office().host_path("POST/" + name); }
  void Write(const std::string& name, const std::string& bytes) { fixtures::WriteFile(Host(name), bytes); }

  fixtures::Workstation ws{{}};
};

TEST_F(Streams, ReadsLittleEndianValuesAcrossBufferRefills) {
  Write("A.DAT", std::string("\x01\x34\x12\x78\x56\x34\x12\xFE\xFF", 9));
  // First fill 01 34 12 gives the byte and the word; the long takes 78 56 34 from the second fill
  // and 12 from the third; FE FF read as signed is -2.
  TFIstream in("F:\\POST\\A.DAT", 3, SH_DENYNONE);  // values straddle the 3-byte buffers
  uint8_t b = 0;
  uint16_t w = 0;
  uint32_t l = 0;
  int16_t sw = 0;
  in.ReadByte(b).ReadWord(w).ReadLong(l).ReadWord(sw);
  EXPECT_EQ(b, 0x01);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(l, 0x12345678u);
  EXPECT_EQ(sw, -2);
  EXPECT_EQ(in.state(), kStreamGood);
  EXPECT_EQ(in.Tell(), 9);
}

TEST_F(Streams, EndOfDataInsideAValueOrAtABufferBoundary) {
  Write("TWO.DAT", "\x34\x12");
  TFIstream two("F:\\POST\\TWO.DAT", 16, SH_DENYNONE);
  uint32_t l = 0xFFFFFFFF;
  two.ReadLong(l);
  EXPECT_EQ(l, 0x1234u);  // the bytes read, zeros for the rest
  EXPECT_EQ(two.state(), kStreamShortData);
  uint8_t b = 9;
  // A failed stream goes on answering reads with zeros.
  two.ReadByte(b);
  EXPECT_EQ(b, 0);

  Write("FOUR.DAT", "abcd");  // a multiple of the buffer size
  TFIstream four("F:\\POST\\FOUR.DAT", 2, SH_DENYNONE);
  uint16_t w1 = 0, w2 = 0, w3 = 7;
  four.ReadWord(w1).ReadWord(w2);
  EXPECT_EQ(four.state(), kStreamGood);
  // Data that ends right after a whole value gives kStreamEnd on the next read, not the
  // kStreamShortData seen above.
  four.ReadWord(w3);
  EXPECT_EQ(w3, 0);
  EXPECT_EQ(four.state(), kStreamEnd);
  EXPECT_EQ(four.Tell(), -1);  // the file is closed

  Write("EMPTY.DAT", "");
  TFIstream empty("F:\\POST\\EMPTY.DAT", 8, SH_DENYNONE);
  EXPECT_EQ(empty.state(), kStreamEnd);
}

TEST_F(Streams, MissingFileAndSeek) {
  TFIstream missing("F:\\POST\\NONE.DAT", 8, SH_DENYNONE);
  EXPECT_EQ(missing.state(), kStreamNotOpened);
  EXPECT_EQ(missing.Tell(), -1);
  // Reads on an unopened stream zero their target, and Seek reports the same failure again.
  uint16_t w = 5;
  missing.ReadWord(w);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(missing.Seek(0, 0), kStreamNotOpened);

  Write("S.DAT", "0123456789");
  TFIstream in("F:\\POST\\S.DAT", 4, SH_DENYNONE);
  EXPECT_EQ(in.Seek(6, 0), kStreamGood);
  uint8_t b = 0;
  in.ReadByte(b);
  EXPECT_EQ(b, '6');
  EXPECT_EQ(in.Tell(), 7);
  // Origin 2 counts from the end: -2 from ten bytes lands on index 8.
  EXPECT_EQ(in.Seek(-2, 2), kStreamGood);
  in.ReadByte(b);
  EXPECT_EQ(b, '8');
  EXPECT_EQ(in.Seek(20, 0), kStreamEnd);  // nothing there
  EXPECT_EQ(in.Seek(0, 0), kStreamEnd);   // and a failed stream stays failed
}

TEST_F(Streams, OpeningAndSeekingReadNothingAndOneRecordCostsLittleMoreThanItself) {
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 253);
  Write("BIG.DAT", data);
  long long before = 0;
  {
    TFIstream in("F:\\POST\\BIG.DAT", 2048, SH_DENYNONE);
    ASSERT_EQ(in.state(), kStreamGood);
    before = fixtures::BytesReadSoFar();  // (finding the file may read the drive map)
    ASSERT_EQ(in.Seek(600000, 0), kStreamGood);
    char record[169];
    in.ReadBytes(record, sizeof record);
    EXPECT_EQ(std::string(record, sizeof record), data.substr(600000, sizeof record));
    EXPECT_EQ(in.Tell(), 600000 + 169);
    // A seek back into what was read reads nothing again.
    ASSERT_EQ(in.Seek(600100, 0), kStreamGood);
    uint32_t l = 0;
    in.ReadLong(l);
    EXPECT_EQ(l, static_cast<uint32_t>(static_cast<uint8_t>(data[600100]) | static_cast<uint8_t>(data[600101]) << 8 |
                                       static_cast<uint8_t>(data[600102]) << 16 |
                                       static_cast<uint32_t>(static_cast<uint8_t>(data[600103])) << 24));
  }
  // At most 338 bytes reach the reader after opening, far below one 2048-byte fill, so neither the
  // open nor a seek reads a whole buffer ahead.
  EXPECT_LE(fixtures::BytesReadSoFar() - before, 2 * 169);

  // Reading on through many fills of a small buffer gives every byte.
  TFIstream all("F:\\POST\\BIG.DAT", 1000, SH_DENYNONE);
  std::string got(data.size(), '\0');
  // One bulk read of 300 bytes, then single-byte reads across more than a thousand refills of the
  // 1000-byte buffer.
  all.ReadBytes(got.data(), 300);
  for (size_t i = 300; i < got.size(); ++i) {
    uint8_t b = 0;
    all.ReadByte(b);
    got[i] = static_cast<char>(b);
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(all.state(), kStreamGood);
  uint8_t b = 0;  // 2^20 is no multiple of 1000: the data ended inside the last fill
  all.ReadByte(b);
  // Compare FOUR.DAT, whose end fell on a fill boundary and gave kStreamEnd.
  EXPECT_EQ(all.state(), kStreamShortData);
}

TEST_F(Streams, AReaderSeesWhatAnotherProcessAppendsBeforeItGetsThere) {
  Write("GROW.BOX", std::string(13, 'a'));
  TFIstream in("F:\\POST\\GROW.BOX", 1024, SH_DENYNONE);
  char entry[13];
  // This fill takes all 13 bytes and comes up short of 1024, yet the state stays good.
  in.ReadBytes(entry, sizeof entry);
  ASSERT_EQ(in.state(), kStreamGood);
  fixtures::ChildProcess appender({"--gtest_filter=StreamsChild.AppendEntry"},
                                  {{"STREAMS_APPEND_TO", Host("GROW.BOX").string()}});
  ASSERT_TRUE(appender.WaitForLine("appended"));
  EXPECT_EQ(appender.Wait(), 0);
  // The short fill was not taken as the end: this read goes back to the file and finds the
  // appended entry.
  in.ReadBytes(entry, sizeof entry);
  EXPECT_EQ(in.state(), kStreamGood);
  EXPECT_EQ(std::string(entry, sizeof entry), std::string(13, 'b'));
  in.ReadBytes(entry, 1);
  EXPECT_EQ(in.state(), kStreamShortData);
}

TEST_F(Streams, OutputModesAppendTruncateAndUpdate) {
  Write("O.DAT", "xyz");
  {
    TFOstream append("F:\\POST\\O.DAT", TFOstream::kAppend, 8, SH_DENYWR);
    // 0x4342 is written low byte first, as B then C; Tell counts from the start of the file, 3 old
    // bytes plus 3 new.
    append.WriteByte('A').WriteWord(0x4342);
    EXPECT_EQ(append.Tell(), 6);
  }
  EXPECT_EQ(fixtures::ReadFile(Host("O.DAT")), "xyzABC");
  {
    TFOstream update("F:\\POST\\O.DAT", TFOstream::kUpdate, 8, SH_DENYWR);
    // Update writes from offset 0 without truncating: Q replaces x, and R at offset 4 replaces B.
    update.WriteByte('Q');
    EXPECT_EQ(update.Seek(4, 0), kStreamGood);
    update.WriteByte('R');
  }
  EXPECT_EQ(fixtures::ReadFile(Host("O.DAT")), "QyzARC");
  {
    TFOstream create("F:\\POST\\O.DAT", TFOstream::kCreate | TFOstream::kUpdate, 8, SH_DENYRW);
    // kCreate truncates first; the long 0x64636261 becomes the four bytes abcd.
    create.WriteLong(0x64636261);
    EXPECT_EQ(create.Tell(), 4);
  }
  EXPECT_EQ(fixtures::ReadFile(Host("O.DAT")), "abcd");

  // kUpdate alone does not create a missing file; the stream stays unopened through later writes.
  TFOstream missing("F:\\POST\\NEW.DAT", TFOstream::kUpdate, 8, SH_DENYWR);
  EXPECT_EQ(missing.state(), kStreamNotOpened);
  EXPECT_EQ(missing.Tell(), -1);
  missing.WriteByte(1);
  EXPECT_EQ(missing.state(), kStreamNotOpened);
}

TEST_F(Streams, OutputWritesFullBuffersAsItGoesAndTheRestAtClose) {
  {
    TFOstream out("F:\\POST\\BIG.DAT", TFOstream::kCreate, 4, SH_DENYWR);
    // With a 4-byte buffer, 0123 and 4567 reach the file during the write, while 89 waits in the
    // buffer until Flush.
    out.WriteBytes("0123456789", 10);
    EXPECT_EQ(out.Tell(), 10);
    EXPECT_EQ(fixtures::ReadFile(Host("BIG.DAT")), "01234567");  // two full buffers
    EXPECT_EQ(out.Flush(), kStreamGood);
    EXPECT_EQ(fixtures::ReadFile(Host("BIG.DAT")), "0123456789");
    out.WriteByte('!');
  }
  EXPECT_EQ(fixtures::ReadFile(Host("BIG.DAT")), "0123456789!");
}

TEST_F(Streams, AHeldFileIsNotOpened) {
  Write("H.DAT", "held");
  TFOstream holder("F:\\POST\\H.DAT", TFOstream::kUpdate, 8, SH_DENYRW);
  ASSERT_EQ(holder.state(), kStreamGood);
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  // The holder denies all sharing, so the reader gives up after its retries; the fake clock
  // records 9000 ms of sleep with no real waiting.
  TFIstream reader("F:\\POST\\H.DAT", 8, SH_DENYNONE);
  EXPECT_EQ(reader.state(), kStreamNotOpened);
  EXPECT_EQ(fake.slept_ms(), 9000u);
}

// The other process of AReaderSeesWhatAnotherProcessAppendsBeforeItGetsThere.
TEST(StreamsChild, AppendEntry) {
  const std::optional<std::string> path = fixtures::ChildRole("STREAMS_APPEND_TO");
  // Run directly, with no role in the environment, the test is skipped; the parent starts this
  // binary filtered to this test.
  if (!path) GTEST_SKIP() << "runs as the appender of AReaderSeesWhatAnotherProcessAppendsBeforeItGetsThere";
  // The temporary ofstream is destroyed, closing the file, at the end of this statement, so the
  // bytes are in the file before the parent is told.
  std::ofstream(*path, std::ios::binary | std::ios::app) << std::string(13, 'b');
  fixtures::TellParent("appended");
}

}  // namespace
}  // namespace ulmex

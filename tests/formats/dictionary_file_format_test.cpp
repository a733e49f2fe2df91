// The dictionary file codec on bytes in memory: offsets of every field, the length bytes,
// and pieces cut off by the end of the data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/dictionary_file_bytes.h"
#include "formats/dictionary_file_format.h"

namespace ulmex::dicfile {
namespace {

using testing::FileBytes;

TEST(DictionaryFileFormat, HeaderKeepsItsCountsAtTheirOffsets) {
  StringSink sink;
  WriteHeader(sink, {0x01020304, -2, 70000});
  const std::string& bytes = sink.bytes();
  // The header has a fixed size: 81 bytes of template text and counts, then the 47 zero bytes
  // checked below, 128 in all.
  ASSERT_EQ(bytes.size(), kHeaderSize);
  EXPECT_EQ(bytes.substr(0, kMaxIdOffset), std::string(HeaderTemplate()));
  // Each count is four bytes, little-endian: 0x01020304 at 69 is 04 03 02 01, -2 at 73 is fe ff ff
  // ff in two's complement, and 70000 = 0x00011170 at 77 is 70 11 01 00.
  EXPECT_EQ(bytes.substr(69, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(bytes.substr(73, 4), std::string("\xfe\xff\xff\xff", 4));
  EXPECT_EQ(bytes.substr(77, 4), std::string("\x70\x11\x01\x00", 4));
  EXPECT_EQ(bytes.substr(81), std::string(47, '\0'));

  BufferSource source(bytes);
  Header header;
  // The reader takes the counts back from the same three offsets, so a change to the layout on
  // either side shows up here.
  ASSERT_TRUE(ReadHeader(source, &header));
  EXPECT_EQ(header.maxId, 0x01020304);
  EXPECT_EQ(header.linkCount, -2);
  EXPECT_EQ(header.recordCount, 70000);
}

TEST(DictionaryFileFormat, MainRecordFieldsAndDescriptionLengthByte) {
  // The description holds an embedded NUL. The arguments are description, adrKind, id, flag, six
  // reserved bytes, name and host, as the reads below check.
  std::string bytes = FileBytes::MainRecord(std::string("Ivanov\0rest", 11), 0, 0x11223344, 0x5a,
                                            std::string("\x01\x02\x03\x04\x05\x06", 6), "IVANOV ", "ABC");
  ASSERT_EQ(bytes.size(), kMainRecordSize);
  {
    BufferSource source(bytes);
    MainRecord record;
    ASSERT_TRUE(ReadMainRecord(source, &record));
    // All eleven bytes match, so the description is copied by its length byte and not read as a C
    // string up to the NUL.
    EXPECT_EQ(std::string(record.description, 11), std::string("Ivanov\0rest", 11));
    EXPECT_EQ(record.adrKind, 0);
    EXPECT_EQ(record.id, 0x11223344);
    EXPECT_EQ(record.flag, 0x5a);
    EXPECT_EQ(std::memcmp(record.reserved, "\x01\x02\x03\x04\x05\x06", 6), 0);
    EXPECT_EQ(std::string(record.name, 7), "IVANOV ");
    EXPECT_EQ(std::string(record.host, 3), "ABC");
    // Written back as it was read.
    StringSink sink;
    // Writing the decoded record gives back every byte, kMainRecordSize in all, the reserved ones
    // included.
    WriteMainRecord(sink, record);
    EXPECT_EQ(sink.bytes(), bytes);
  }
  // A length byte of 3 keeps three bytes of the field; the rest reads as zeros.
  bytes[0] = 3;
  BufferSource source(bytes);
  MainRecord record;
  ASSERT_TRUE(ReadMainRecord(source, &record));
  // The 49-byte field holds "Iva" and 46 zeros even though "nov\0rest" still follows in the data,
  // so bytes past the length byte are not copied.
  EXPECT_EQ(std::string(record.description, sizeof record.description), "Iva" + std::string(46, '\0'));
}

TEST(DictionaryFileFormat, ExternalAddressLengthsUpToTheField) {
  // 127 and 128 sit on either side of the length byte's top bit, and 232 is the longest address
  // the field takes.
  for (std::size_t length : {0u, 127u, 128u, 232u}) {
    ExternalRecord record;
    record.gatewayId = 7;
    record.id = 9;
    record.address = std::string(length, 'x');
    std::memcpy(record.description, "desc", 4);
    StringSink sink;
    WriteExternal(sink, record);
    // The size is eight bytes of the two ids, the address length byte, the address, a description
    // length byte and 49 description bytes: 8 + 1 + 1 + 49 = 59 plus the address.
    ASSERT_EQ(sink.bytes().size(), 59 + length);
    EXPECT_EQ(static_cast<uint8_t>(sink.bytes()[8]), length);
    // The description length byte after the address is 49, the full field, whether or not the
    // description fills it.
    EXPECT_EQ(static_cast<uint8_t>(sink.bytes()[9 + length]), 49);

    BufferSource source(sink.bytes());
    ExternalRecord back;
    ASSERT_TRUE(ReadExternal(source, &back)) << length;
    EXPECT_EQ(back.gatewayId, 7);
    EXPECT_EQ(back.id, 9);
    EXPECT_EQ(back.address, record.address);
    EXPECT_EQ(std::memcmp(back.description, record.description, 49), 0);
  }
}

TEST(DictionaryFileFormat, StoredAddressLongerThanTheFieldIsCutAndSkipped) {
  // The length byte allows 255; the record after it must still be found.
  std::string bytes = FileBytes::External(1, 2, std::string(255, 'a'), "long") + FileBytes::External(1, 3, "b", "next");
  BufferSource source(bytes);
  ExternalRecord record;
  ASSERT_TRUE(ReadExternal(source, &record));
  // Only 232 of the 255 stored bytes are kept. The other 23 are skipped so that the second
  // record's ids line up.
  EXPECT_EQ(record.address, std::string(232, 'a'));
  ASSERT_TRUE(ReadExternal(source, &record));
  EXPECT_EQ(record.id, 3);
  EXPECT_EQ(record.address, "b");
}

TEST(DictionaryFileFormat, PiecesCutOffByTheEndAreMissing) {
  std::string header = FileBytes::Header(1, 1, 1);
  std::string record = FileBytes::MainRecord("x", 0, 1, 0, std::string(6, '\0'), "A", "B");
  std::string link = FileBytes::Link(1, 2);
  std::string external = FileBytes::External(1, 2, "addr", "d");
  Header h;
  MainRecord m;
  Link l;
  ExternalRecord e;
  // Steps of 17 cut the header at 0, 17, ... 119, and each of these is short of a full header.
  for (std::size_t cut = 0; cut < header.size(); cut += 17) {
    BufferSource source(std::string_view(header).substr(0, cut));
    EXPECT_FALSE(ReadHeader(source, &h)) << cut;
  }
  // Each shorter prefix of a record must make the read fail rather than give back part of a
  // record.
  for (std::size_t cut = 0; cut < record.size(); ++cut) {
    BufferSource source(std::string_view(record).substr(0, cut));
    EXPECT_FALSE(ReadMainRecord(source, &m)) << cut;
  }
  for (std::size_t cut = 0; cut < link.size(); ++cut) {
    BufferSource source(std::string_view(link).substr(0, cut));
    EXPECT_FALSE(ReadLink(source, &l)) << cut;
  }
  for (std::size_t cut = 0; cut < external.size(); ++cut) {
    BufferSource source(std::string_view(external).substr(0, cut));
    EXPECT_FALSE(ReadExternal(source, &e)) << cut;
  }
}

}  // namespace
}  // namespace ulmex::dicfile

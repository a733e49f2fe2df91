// The byte-level codecs of the post office's own files: is99.cnf, freg.dbf, the presence line
// and the password checksum.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures/post_office.h"
#include "platform/codepage.h"
#include "formats/dbf_format.h"
#include "formats/is99_cnf.h"
#include "formats/password_crc.h"
#include "formats/presence_line.h"

namespace ulmex {
namespace {

// Checks the CRC three ways: over the usual nine-digit check text, over a nine-byte password
// buffer against the fixture's own Crc16Kermit of the same text, and over no bytes at all, where
// the result is zero.
TEST(PasswordCrc, CheckValueAndAgreementWithABitwiseCrc) {
  const char* check = "123456789";
  EXPECT_EQ(Crc16Kermit(reinterpret_cast<const uint8_t*>(check), 9), 0x2189);
  uint8_t nine[9];
  // The password is exactly nine bytes, padded with spaces; memcpy copies no terminator, so
  // PasswordCrc sees just the nine bytes.
  std::memcpy(nine, "SECRET   ", 9);
  EXPECT_EQ(PasswordCrc(nine), fixtures::Crc16Kermit("SECRET   "));
  EXPECT_EQ(Crc16Kermit(nullptr, 0), 0);
}

// Spaces around "=" are allowed and lowercase values come back upper-cased ("ddd" reads as "DDD").
// A DISCONMAIL entry is kept only when its gateway, in round or square brackets, is a connected
// node: CCC names BBB, index 0, and EEE names DDD, index 1. FFF has no brackets and GGG names the
// unconnected XXX, so both are dropped.
TEST(Is99Cnf, KeywordsAndValues) {
  Is99Config c = ParseIs99Cnf(
      "idmail=abc\nMAILDIR=F:\\Post\nNUMDAYSTORE=45\nCONNECTMAIL=BBB\nCONNECTMAIL  = ddd\n"
      "DISCONMAIL=CCC (BBB)\nDISCONMAIL=EEE [DDD]\nDISCONMAIL=FFF BBB\nDISCONMAIL=GGG (XXX)\n"
      "; comment\nIDMAILX=ZZZ\n",
      'C');
  EXPECT_TRUE(c.has_node_id);
  EXPECT_TRUE(c.has_mail_dir);
  EXPECT_EQ(c.node_id, "ZZZ");  // any line that begins with the keyword counts; the last wins
  EXPECT_EQ(c.mail_dir, "F:\\POST");
  EXPECT_EQ(c.days_to_keep, 45);
  ASSERT_EQ(c.connected, (std::vector<std::string>{"BBB", "DDD"}));
  ASSERT_EQ(c.remote.size(), 2u);
  EXPECT_EQ(c.remote[0].node, "CCC");
  EXPECT_EQ(c.remote[0].gateway, 0);
  EXPECT_EQ(c.remote[1].node, "EEE");
  EXPECT_EQ(c.remote[1].gateway, 1);
}

// Each case is parsed alone with drive 'D'. A field that is not set stays empty, and the days keep
// the default of 30, which 0, a word and 99999 do not change.
TEST(Is99Cnf, EdgeCasesOfSingleLines) {
  struct Case {
    const char* text;
    const char* node_id;
    const char* mail_dir;
    int days;
  } cases[] = {
      {"IDMAIL=AB\n", "AB\n", "", 30},               // a short value takes the line feed
      {"IDMAIL", "", "", 30},                         // nothing after the keyword
      {"IDMAIL=", "", "", 30},
      {"MAILDIR=\\POST\n", "", "D:\\POST", 30},       // rooted: the drive of is99.cnf
      {"MAILDIR=F:\\POST", "", "F:\\POST", 30},       // last line without a line feed
      {"NUMDAYSTORE=0\n", "", "", 30},
      {"NUMDAYSTORE=many\n", "", "", 30},
      {"NUMDAYSTORE=99999\n", "", "", 30},            // out of range keeps the default
      {"NUMDAYSTORE = 7\n", "", "", 7},
  };
  for (const Case& c : cases) {
    Is99Config config = ParseIs99Cnf(c.text, 'D');
    EXPECT_EQ(config.node_id, c.node_id) << c.text;
    EXPECT_EQ(config.mail_dir, c.mail_dir) << c.text;
    EXPECT_EQ(config.days_to_keep, c.days) << c.text;
  }
}

TEST(Is99Cnf, MissingKeywordsAndGatewayOrder) {
  // The DISCONMAIL line is checked against the CONNECTMAIL entries read so far, and BBB is listed
  // only on the next line.
  Is99Config c = ParseIs99Cnf("MAILDIR=F:\\POST\nDISCONMAIL=CCC (BBB)\nCONNECTMAIL=BBB\n", 'C');
  EXPECT_FALSE(c.has_node_id);
  EXPECT_TRUE(c.has_mail_dir);
  EXPECT_EQ(c.mail_dir, "F:\\POST");
  EXPECT_TRUE(c.remote.empty());  // the gateway came after the remote node
  ASSERT_EQ(c.connected.size(), 1u);
}

// Lines are read in pieces of at most 99 characters. The 99 Ys fill one piece, so "IDMAIL=QQQ\n"
// starts a new one and its keyword is still seen at the start of a line.
TEST(Is99Cnf, LongLinesArriveInPiecesOf99) {
  // A 99-character comment line ends exactly at the buffer: its line feed arrives as an
  // empty next line. A line of 120 characters has its rest read as a line of its own.
  std::string text = std::string(99, 'X') + "\n" + std::string(99, 'Y') + "IDMAIL=QQQ\n";
  Is99Config c = ParseIs99Cnf(text, 'C');
  EXPECT_EQ(c.node_id, "QQQ");
  std::string long_dir = "MAILDIR=F:\\" + std::string(120, 'D') + "\n";
  c = ParseIs99Cnf(long_dir, 'C');
  // The first piece holds 99 characters of the line, and 8 of them are "MAILDIR=", leaving 91 for
  // the directory; the rest of the line is read as a line naming no keyword.
  EXPECT_EQ(c.mail_dir.size(), 99u - 8u);
}

TEST(Is99Cnf, NodeListsStopAtTheirLimit) {
  std::string text;
  // The names repeat every 100 lines (N0 to N99), yet the list still ends at kMaxNodes entries.
  for (int i = 0; i < 1005; ++i) text += "CONNECTMAIL=N" + std::to_string(i % 100) + "\n";
  EXPECT_EQ(ParseIs99Cnf(text, 'C').connected.size(), Is99Config::kMaxNodes);
}

TEST(Is99Cnf, FormattedTextReadsBack) {
  Is99Config c;
  c.node_id = "AAA";
  c.mail_dir = "F:\\POST";
  c.days_to_keep = 12;
  c.connected = {"BBB", "CCC"};
  c.remote = {{"DDD", 1}};
  c.has_node_id = c.has_mail_dir = true;
  // Formats the config and parses the text back with drive 'C'; the remote node keeps its gateway
  // index 1 into connected.
  Is99Config back = ParseIs99Cnf(FormatIs99Cnf(c), 'C');
  EXPECT_EQ(back.node_id, "AAA");
  EXPECT_EQ(back.mail_dir, "F:\\POST");
  EXPECT_EQ(back.days_to_keep, 12);
  EXPECT_EQ(back.connected, c.connected);
  ASSERT_EQ(back.remote.size(), 1u);
  EXPECT_EQ(back.remote[0].gateway, 1);
}

// The fixture writes two user rows. The header length is the 32-byte file header, fifteen 32-byte
// field descriptors and one terminator byte: 32 + 480 + 1 = 513. The record length is 1 + 8 + 10 +
// 30 + 2 + 40 + 8 = 99, where the first byte is the dBase deletion flag.
TEST(DbfFormat, HeaderAndDescriptorsOfAFixtureTable) {
  std::string bytes = fixtures::FregDbfBytes({{.name = "IVANOV", .password = "PW"}, {.name = "B", .password = "C"}});
  uint8_t head[kDbfHeaderSize];
  std::memcpy(head, bytes.data(), sizeof head);
  DbfHeader h = DecodeDbfHeader(head);
  EXPECT_EQ(h.record_count, 2u);
  EXPECT_EQ(h.header_length, 32u + 15u * 32u + 1u);
  EXPECT_EQ(h.record_length, 1 + 8 + 10 + 30 + 2 + 40 + 8);

  uint8_t d[kDbfDescriptorSize];
  // Descriptors follow the 32-byte header, so the fourth starts at 32 + 3 * 32 = 128.
  std::memcpy(d, bytes.data() + 32 + 3 * 32, sizeof d);  // field 4
  DbfField f = DecodeDbfField(d);
  EXPECT_EQ(f.name, "SYSTEM");
  EXPECT_EQ(f.type, 'C');
  // The offset counts the deletion flag and the three fields before SYSTEM: 1 + 8 + 10 + 30 = 49.
  EXPECT_EQ(f.offset, 1u + 8u + 10u + 30u);
  EXPECT_EQ(f.length, 2);

  // Re-encoding must reproduce the first 18 bytes of the descriptor and the first 12 of the
  // header; later bytes are not compared.
  uint8_t again[kDbfDescriptorSize];
  EncodeDbfField(f, again);
  EXPECT_EQ(std::memcmp(again, d, 18), 0);
  uint8_t head_again[kDbfHeaderSize];
  EncodeDbfHeader(h, head_again);
  EXPECT_EQ(std::memcmp(head_again, head, 12), 0);
}

// The name fills 8 columns and the date prints as day/month/year-1900, so 2031 shows as 131 and
// 1999 as 99. Kinds 1 and 4 print a word padded to 10 columns; kind 7 prints none. The channel
// loses its spaces and is cut to 8 ("MYCHANNE"). The fifth argument follows in brackets at width
// 2, then the fourth at width 4; a fourth argument of -1 leaves the brackets empty and prints no
// number.
TEST(PresenceLine, LocalLogOnAndTheOptionalParts) {
  platform::LocalTime t{};
  t.year = 2031;
  t.month = 2;
  t.day = 3;
  t.hour = 4;
  t.minute = 5;
  t.second = 6;
  EXPECT_EQ(FormatPresenceLine("IVANOV", 1, t, 0, 0, nullptr),
            "IVANOV  " + platform::cp866("ЛОКАЛЬНЫЙ ") + "03/02/131 04:05:06 \n");
  t.year = 1999;
  EXPECT_EQ(FormatPresenceLine("AB", 4, t, 12, 3, "MY CHAN NEL"),
            "AB      " + platform::cp866("ФАКС      ") + "03/02/99 04:05:06 " + platform::cp866("Канал ") +
                "MYCHANNE [ 3]  12\n");
  EXPECT_EQ(FormatPresenceLine("LONGNAME", 7, t, -1, 0, "X"),
            "LONGNAME 03/02/99 04:05:06 " + platform::cp866("Канал ") + "X        []\n");
}

}  // namespace
}  // namespace ulmex

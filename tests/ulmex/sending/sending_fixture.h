// A post office (node AAA, connected node BBB, remote node CCC behind BBB, the mail users of
// RegisteredUsers() in its freg.dbf) and a workstation's local mail directory on drive Z,
// configured straight into the library's settings, with a client window that records every
// EMLM_SENT.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/envelope_records.h"
#include "fixtures/dos_test_dirs.h"
#include "fixtures/mailbox_writer.h"
#include "fixtures/post_office.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/mail_config.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/session_table.h"
#include "formats/box_entry_codec.h"
#include "formats/central_record_codec.h"
#include "ulmex/ulmex.h"

namespace sending_tests {

namespace fs = std::filesystem;
using envelope_tests::DosTestDirs;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, which the
// tests use for boxes that should be absent or untouched.
inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates or truncates the file; its directory must already exist.
inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads fields from a byte string, as the record codecs expect.
class ByteReader {
 public:
  // Keeps a reference, so the byte string must outlive the reader.
  ByteReader(const std::string& bytes, size_t at) : bytes_(bytes), at_(at) {}
  uint8_t Byte() {
    // Reading past the end yields 0 and sets Failed instead of throwing, so a truncated record
    // decodes to zeros that the codec can detect.
    if (at_ >= bytes_.size()) {
      failed_ = true;
      return 0;
    }
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t Long() { return Word() | static_cast<uint32_t>(Word()) << 16; }
  void Bytes(void* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) static_cast<uint8_t*>(destination)[i] = Byte();
  }
  bool Failed() const { return failed_; }
  size_t at() const { return at_; }

 private:
  const std::string& bytes_;
  size_t at_;
  bool failed_ = false;
};

inline std::vector<envelopes::UserBox> ReadEntries(const fs::path& box) {
  const std::string bytes = ReadBytes(box);
  std::vector<envelopes::UserBox> entries;
  // Only whole entries are decoded; a shorter tail is ignored, which is why ExpectLocalBoxWhole
  // checks the remainder separately.
  for (size_t at = 0; at + envelopes::kBoxEntrySize <= bytes.size(); at += envelopes::kBoxEntrySize) {
    ByteReader in(bytes, at);
    envelopes::DecodeBoxEntry(in, entries.emplace_back());
  }
  return entries;
}

inline envelopes::MailBox ReadRecord(const fs::path& file, int32_t position) {
  const std::string bytes = ReadBytes(file);
  ByteReader in(bytes, static_cast<size_t>(position));
  envelopes::MailBox record;
  // A record that does not decode as sound is reported as a test failure but is still returned.
  EXPECT_EQ(envelopes::DecodeCentralRecord(in, record), envelopes::RecordRead::kSound) << file << " @" << position;
  return record;
}

// Every record of a central file, front to back.
inline std::vector<envelopes::MailBox> ReadAllRecords(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  std::vector<envelopes::MailBox> records;
  size_t at = 0;
  while (at < bytes.size()) {
    ByteReader in(bytes, at);
    envelopes::MailBox record;
    // Stops at the first damaged record; the records before it are returned.
    if (envelopes::DecodeCentralRecord(in, record) != envelopes::RecordRead::kSound) {
      ADD_FAILURE() << "damaged record at " << at;
      break;
    }
    record.position = static_cast<int32_t>(at);  // where it really starts
    records.push_back(std::move(record));
    // Records lie back to back with varying lengths, so the next one starts where the decoder
    // stopped.
    at = in.at();
  }
  return records;
}

inline std::string Name(const char* field, size_t width) { return envelopes::TrimmedField(field, width); }

// What ClientProc copied out of each EMLM_SENT notice, so tests can check it after the send has
// returned.
struct Sent {
  std::string code;
  uint8_t status = 0;
  std::string subject;
  std::string sender;
  // The sent item the notice carried: present, its positions, box kind and recipients' states.
  bool sent_item = false;
  // Both stay -1 when the notice carried no sent item.
  int32_t item_entry = -1, item_central = -1;
  uint16_t item_box = 0;
  std::vector<int> item_states;
};

// Static storage shared by all tests; SetUp clears it.
inline std::vector<Sent>& SentNotices() {
  static std::vector<Sent> notices;
  return notices;
}
// ClientProc's reply to every EMLM_SENT. SetUp resets it to 1, which makes the library drop the
// local copy; 0 keeps it.
inline platform::LRESULT& SentAnswer() {
  static platform::LRESULT answer = 1;
  return answer;
}

// Envelopes listed to the client window (the client's to free).
inline std::vector<EMENVELOPE*>& ListedEnvelopes() {
  static std::vector<EMENVELOPE*> listed;
  return listed;
}

inline platform::LRESULT ClientProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp, platform::LPARAM lp) {
  if (msg == EMLM_ENVELOPE) {
    // A null lParam is not collected, but EMLM_ENVELOPE is answered 1 either way.
    if (lp != 0) ListedEnvelopes().push_back(reinterpret_cast<EMENVELOPE*>(lp));
    return 1;
  }
  if (msg != EMLM_SENT) return platform::DefWindowProc(hwnd, msg, wp, lp);
  const auto* notice = reinterpret_cast<const EMSENTNOTICE*>(lp);
  Sent seen;
  // The code is copied at the array's full width, so no terminator is needed.
  seen.code.assign(notice->code, sizeof notice->code);
  seen.status = notice->envelope->status;
  // A null subject or sender address is recorded as an empty string.
  seen.subject = notice->envelope->subject ? notice->envelope->subject : "";
  seen.sender = notice->envelope->sender.address ? notice->envelope->sender.address : "";
  if (const EMENVELOPE* item = notice->sentItem) {
    seen.sent_item = true;
    seen.item_entry = item->entryPosition;
    seen.item_central = item->centralPosition;
    seen.item_box = item->boxKind;
    // A null recipient list leaves the states empty.
    for (int i = 0; item->recipients != nullptr && i < item->recipients->count; ++i)
      seen.item_states.push_back(item->recipients->items[i]->state);
  }
  SentNotices().push_back(seen);
  return SentAnswer();
}

// The mail users of the test post office (a Cyrillic one in code page 866 among them).
inline std::vector<std::string> RegisteredUsers() {
  return {"IVANOV", "PETROV", "SIDOROV", "W0", "W1", "W2", "W3", "\x8f\x85\x92\x90\x8e\x82"};
}

class SendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSessionTable();  // a load has 15 session starts; every test starts afresh
    post_ = dirs_.MailDir("post");
    local_ = dirs_.MailDir("local");
    cnf_ = dirs_.MailDir("cnf");
    std::vector<fixtures::UserRecord> users;
    for (const std::string& name : RegisteredUsers()) users.push_back({.name = name, .password = "PW"});
    // GONE is deleted and CLERK carries a system field; neither is in RegisteredUsers, and SetUp
    // makes no box for them.
    users.push_back({.name = "GONE", .password = "PW", .deleted = true});
    users.push_back({.name = "CLERK", .password = "PW", .system = "12"});
    WriteBytes(cnf_ / "freg.dbf", fixtures::FregDbfBytes(users));
    Configure("IVANOV");
    // Only these four boxes exist, all empty; any other box, such as NOBODY.BOX, is absent unless
    // a send creates it.
    for (const char* box : {"MAIL.BOX", "IVANOV.BOX", "PETROV.BOX", "BBB.BOX"}) fixtures::CreateEmptyFile(post_ / box);
    platform::WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "SendingClient";
    platform::RegisterClass(&wc);
    // Notices and listed envelopes reach ClientProc through this window, which Session hands to
    // each slot.
    window_ = platform::CreateWindow("SendingClient", "client", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window_, 0u);
    // Tests start connected; the offline tests clear the flag themselves, and TearDown clears it
    // again.
    SetPostOfficeConnectionFlag(1);
    SentNotices().clear();
    SentAnswer() = 1;
  }
  void TearDown() override {
    // These envelopes came from the library, so the library's free function releases them.
    for (EMENVELOPE* envelope : ListedEnvelopes()) EMLFREEENVELOPE(envelope);
    ListedEnvelopes().clear();
    platform::DestroyWindow(window_);
    SetPostOfficeConnectionFlag(0);
    ulmex::ResetMailSettings();
    ulmex::ResetMailConfig();
  }

  void Configure(const std::string& user) {
    ulmex::MailSettings& settings = ulmex::MutableMailSettings();
    settings.post_office_dir = DosTestDirs::Dos(post_);
    settings.post_office_file_dir = DosTestDirs::Dos(post_ / "MAILFIL");
    settings.local_mail_dir = DosTestDirs::Dos(local_);
    settings.local_file_dir = DosTestDirs::Dos(local_ / "MAILFIL");
    settings.cnf_dir = DosTestDirs::Dos(cnf_);
    settings.user_name = user;
    settings.host = "AAA";
    const fs::path cnf = dirs_.root() / ("is99-" + user + ".cnf");
    // The configuration names this node AAA and the post office directory, connects BBB and DDD,
    // and reaches CCC through BBB.
    WriteBytes(cnf, "IDMAIL=AAA\r\nMAILDIR=" + DosTestDirs::Dos(post_) +
                        "\r\nCONNECTMAIL=BBB\r\nCONNECTMAIL=DDD\r\nDISCONMAIL=CCC (BBB)\r\n");
    // Only the constructor's reading of the file is wanted; the object itself goes at the end of
    // Configure.
    ulmex::MailConfig read(DosTestDirs::Dos(cnf).c_str());
  }

  // Takes a session slot for the client window with the given user type; SetUp emptied the table,
  // so each test's slots are its own.
  uint16_t Session(uint16_t user_type) { return TakeSessionSlot(window_, user_type, nullptr); }

  // A file to send, of `size` bytes that pack well.
  std::string SourceFile(const std::string& name, size_t size) {
    const fs::path path = dirs_.MailDir("src") / name;
    std::string bytes;
    // Repeats "abcdefg", so the file packs well; for example, size 10 gives "abcdefgabc".
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + i % 7);
    WriteBytes(path, bytes);
    return DosTestDirs::Dos(path);
  }

  // A new envelope (status 16) to these addresses, with these files.
  static EMENVELOPE* Letter(const std::vector<std::string>& to, const std::vector<std::string>& files = {},
                            const char* subject = "Hello") {
    EMENVELOPE* envelope = envelope_records::NewEnvelope();
    envelope->status = EML_STATUS_NEW;
    envelope->subject = subject ? envelope_records::CopyText(subject) : nullptr;
    for (const std::string& address : to) {
      EMADDRESSITEM* item = envelope_records::NewAddressItem();
      item->address = envelope_records::CopyText(address.c_str());
      item->name = envelope_records::CopyText(address.c_str());
      // An address containing a backslash is external, any other is individual; for example,
      // "IVANOV.AAA\To:x@y" is external.
      item->kind = address.find('\\') != std::string::npos ? EML_ADDR_EXTERNAL : EML_ADDR_INDIVIDUAL;
      envelope_records::AppendAddressItem(envelope->recipients, item);
    }
    for (const std::string& file : files) {
      EMFILEITEM* item = envelope_records::NewFileItem();
      // The item names the source path and has no stored file until packing gives it one.
      item->name = envelope_records::CopyText(file.c_str());
      envelope_records::AppendFileItem(envelope->files, item);
    }
    return envelope;
  }

  envelopes::MailBox LastCentralRecord() {
    const std::vector<envelopes::MailBox> records = ReadAllRecords(post_ / "MAIL.BOX");
    if (records.empty()) {
      ADD_FAILURE() << "MAIL.BOX is empty";
      return {};
    }
    // The record the latest send wrote, since records are appended to MAIL.BOX.
    return records.back();
  }

  platform::FakeClock clock_{1700000000};
  // Declared after clock_, which it installs for the fixture's lifetime, so clock_ is built first
  // and outlives it.
  platform::ScopedClock clock_guard_{clock_};
  DosTestDirs dirs_;
  fs::path post_, local_, cnf_;
  platform::HWND window_ = 0;
};

}  // namespace sending_tests

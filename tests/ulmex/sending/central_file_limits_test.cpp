// The ends of what a send may do to the post office: MAIL.BOX may not grow past the 2 GiB
// its positions can name, and the stored files of a send that fails, also while the post
// office cannot be written, never stay behind.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "fixtures/compressed_clock.h"
#include "fixtures/message_capture.h"
#include "fixtures/sending_fixture.h"

namespace sending_tests {
namespace {

constexpr uint32_t kNobody = 65534;

struct OwnedLetter {
  explicit OwnedLetter(EMENVELOPE* e) : envelope(e) {}
  ~OwnedLetter() { envelope_records::FreeEnvelope(envelope); }
  EMENVELOPE* envelope;
};

std::vector<std::string> StoredFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> NamedBy(const envelopes::MailBox& record) {
  std::vector<std::string> names;
  for (const auto& file : record.files) names.push_back("m" + std::string(file.number, 6) + ".fil");
  std::sort(names.begin(), names.end());
  return names;
}

// A MAIL.BOX of nearly 2 GiB (sparse): its last record, a copy of a real one, ends `room`
// bytes before a record of `length` bytes would reach the limit.
TEST_F(SendingTest, MailBoxIsFullBeforeAPositionWouldPassTwoGigabytes) {
  const uint16_t session = Session(1);
  {
    OwnedLetter first(Letter({"PETROV.AAA"}, {SourceFile("a.txt", 30)}));
    ASSERT_EQ(EMLSendEnvelope(session, first.envelope), 0);
  }
  const std::string record = ReadBytes(post_ / "MAIL.BOX");
  const auto length = static_cast<int64_t>(record.size());  // the next letter's record is as long
  const std::vector<std::string> first_files = StoredFiles(post_ / "MAILFIL");
  struct Case {
    int64_t room;
    uint16_t result;
  };
  for (const Case& c : {Case{0, 0}, Case{-1, 1}}) {
    SCOPED_TRACE("room " + std::to_string(c.room));
    const int64_t last = static_cast<int64_t>(INT32_MAX) - length - c.room - length;
    std::string copy = record;
    for (int i = 0; i < 4; ++i) copy[31 + i] = static_cast<char>(static_cast<uint32_t>(last) >> (8 * i));
    fs::resize_file(post_ / "MAIL.BOX", 0);
    {
      std::fstream out(post_ / "MAIL.BOX", std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(last);
      out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
    }
    const uintmax_t size_before = fs::file_size(post_ / "MAIL.BOX");
    const std::string petrov_before = ReadBytes(post_ / "PETROV.BOX");
    MessageCapture messages;
    OwnedLetter next(Letter({"PETROV.AAA"}, {SourceFile("b.txt", 30)}));
    EXPECT_EQ(EMLSendEnvelope(session, next.envelope), c.result);
    if (c.result == 0) {
      EXPECT_EQ(fs::file_size(post_ / "MAIL.BOX"), static_cast<uintmax_t>(INT32_MAX));
      const std::vector<envelopes::UserBox> entries = ReadEntries(post_ / "PETROV.BOX");
      EXPECT_EQ(entries.back().position, static_cast<int32_t>(INT32_MAX - length));
      std::string tail(static_cast<size_t>(length), '\0');
      std::ifstream in(post_ / "MAIL.BOX", std::ios::binary);
      in.seekg(entries.back().position);
      in.read(tail.data(), length);
      ByteReader reader(tail, 0);
      envelopes::MailBox sent;
      ASSERT_EQ(envelopes::DecodeCentralRecord(reader, sent), envelopes::RecordRead::kSound);
      EXPECT_EQ(sent.position, entries.back().position);
      for (const std::string& file : NamedBy(sent)) fs::remove(post_ / "MAILFIL" / file);
      continue;
    }
    EXPECT_EQ(fs::file_size(post_ / "MAIL.BOX"), size_before);
    EXPECT_EQ(ReadBytes(post_ / "PETROV.BOX"), petrov_before);
    EXPECT_EQ(StoredFiles(post_ / "MAILFIL"), first_files) << "the copies go again";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("MAIL.BOX"), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").back().status, EML_STATUS_SAVED) << "waits to be sent again";
  }
}

// Workstations (processes) sending at once behind a record cut short at the end of MAIL.BOX:
// the first of them closes the cut record off, and every record starts on its own behind it.
TEST_F(SendingTest, SendsAtOnceBehindACutRecordEachStartOnTheirOwn) {
  {
    OwnedLetter cut(Letter({"PETROV.AAA"}, {SourceFile("cut.txt", 30)}));
    ASSERT_EQ(EMLSendEnvelope(Session(1), cut.envelope), 0);
  }
  const uintmax_t kept = fs::file_size(post_ / "MAIL.BOX") - 5;
  fs::resize_file(post_ / "MAIL.BOX", kept);
  const std::vector<std::string> senders = {"W0", "W1", "W2"};
  constexpr int kLetters = 4;
  std::vector<pid_t> children;
  for (size_t w = 0; w < senders.size(); ++w) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      CompressedClock clock;
      platform::ScopedClock guard(clock);
      local_ = dirs_.MailDir("local" + std::to_string(w));
      Configure(senders[w]);
      const uint16_t session = Session(1);
      const std::string file = SourceFile("w" + std::to_string(w) + ".txt", 300);
      bool all = true;
      for (int i = 0; i < kLetters; ++i) {
        OwnedLetter letter(Letter({"PETROV.AAA"}, {file}));
        all = EMLSendEnvelope(session, letter.envelope) == 0 && all;
      }
      _exit(all ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string bytes = ReadBytes(post_ / "MAIL.BOX");
  EXPECT_EQ(bytes[0], 0) << "the cut record is closed off";
  // The new records follow one another from the end of the cut one.
  size_t at = kept, records = 0;
  while (at < bytes.size()) {
    ByteReader in(bytes, at);
    envelopes::MailBox record;
    ASSERT_EQ(envelopes::DecodeCentralRecord(in, record), envelopes::RecordRead::kSound) << "at " << at;
    EXPECT_EQ(record.position, static_cast<int32_t>(at));
    at = in.at();
    ++records;
  }
  EXPECT_EQ(records, senders.size() * kLetters);
  const std::vector<envelopes::UserBox> entries = ReadEntries(post_ / "PETROV.BOX");
  ASSERT_EQ(entries.size(), records + 1);
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_GE(entries[i].position, static_cast<int32_t>(kept));
}

// A whole record at the end that names another position than its own is no crash's cut:
// the next send leaves its bytes alone and appends behind them.
TEST_F(SendingTest, ARecordThatNamesAnotherPositionIsLeftAsItIs) {
  const uint16_t session = Session(1);
  {
    OwnedLetter first(Letter({"PETROV.AAA"}, {SourceFile("a.txt", 30)}));
    ASSERT_EQ(EMLSendEnvelope(session, first.envelope), 0);
  }
  std::string bytes = ReadBytes(post_ / "MAIL.BOX");
  bytes[31] = 99;
  WriteBytes(post_ / "MAIL.BOX", bytes);
  OwnedLetter next(Letter({"PETROV.AAA"}, {SourceFile("b.txt", 30)}));
  ASSERT_EQ(EMLSendEnvelope(session, next.envelope), 0);
  EXPECT_EQ(ReadBytes(post_ / "MAIL.BOX").substr(0, bytes.size()), bytes);
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX").back().position, static_cast<int32_t>(bytes.size()));
}

// A clock whose first wait for the other workstations (after a stored file was made) turns
// the post office's file directory and the file read-only, as a post office that is remounted
// read-only in the middle of a send.
class ReadOnlyAtFirstWait : public platform::FakeClock {
 public:
  explicit ReadOnlyAtFirstWait(fs::path dir) : FakeClock(1700000000), dir_(std::move(dir)) {}
  void sleep_ms(uint64_t ms) override {
    if (!done_ && ms == 200) {
      done_ = true;
      for (const auto& entry : fs::directory_iterator(dir_)) chmod(entry.path().c_str(), 0444);
      chmod(dir_.c_str(), 0555);
    }
    FakeClock::sleep_ms(ms);
  }

 private:
  fs::path dir_;
  bool done_ = false;
};

TEST_F(SendingTest, StoredFilesOfASendThatFailsOnAReadOnlyPostOfficeAreRemovedByTheNextSend) {
  const uint16_t session = Session(1);
  // The test's files belong to an ordinary user, who sends in a process of its own: root
  // would write the read-only directory anyway.
  for (const auto& entry : fs::recursive_directory_iterator(dirs_.root()))
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(dirs_.root().c_str(), kNobody, kNobody), 0);
  const std::string source = SourceFile("report.txt", 300);
  for (const auto& entry : fs::recursive_directory_iterator(dirs_.root()))
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) _exit(100);
    ReadOnlyAtFirstWait clock(post_ / "MAILFIL");
    platform::set_clock(&clock);
    MessageCapture messages;
    EMENVELOPE* letter = Letter({"PETROV.AAA"}, {source});
    const uint16_t result = EMLSendEnvelope(session, letter);
    _exit(result == 1 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the send on the read-only post office fails";
  EXPECT_TRUE(ReadBytes(post_ / "MAIL.BOX").empty());
  ASSERT_FALSE(fs::is_empty(post_ / "MAILFIL")) << "the reserved file could not go while read-only";

  // Writable again: the next send takes the file back and goes out.
  fs::permissions(post_ / "MAILFIL", fs::perms::owner_all, fs::perm_options::add);
  OwnedLetter next(Letter({"PETROV.AAA"}, {SourceFile("next.txt", 40)}));
  ASSERT_EQ(EMLSendEnvelope(session, next.envelope), 0);
  EXPECT_EQ(StoredFiles(post_ / "MAILFIL"), NamedBy(LastCentralRecord()));
  for (const auto& entry : fs::directory_iterator(local_))
    EXPECT_NE(entry.path().extension(), ".PUT") << entry.path() << " is left";
}

}  // namespace
}  // namespace sending_tests

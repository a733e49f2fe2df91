// Listing boxes to a session's window: which entries are reported, in what order, with
// which fields, and how the listing ends.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/dos_test_dirs.h"
#include "fixtures/mailbox_writer.h"
#include "platform/window.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/session_table.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/ulmex.h"

using envelope_tests::DosTestDirs;
namespace fs = std::filesystem;

namespace {

// One EMLM_ENVELOPE as the client saw it.
struct Listed {
  // Set only for the message whose lParam is null, which ClientProc takes as the end of a listing;
  // every other field then keeps its default.
  bool end_mark = false;
  uint16_t box_kind = 0;
  uint8_t status = 0;
  int32_t central = 0, entry = 0;
  std::string subject, sender;
  std::vector<std::string> files, stored, recipients;
};

// Every EMLM_ENVELOPE the client window received, in arrival order; SetUp empties it, and tests
// empty it again between two listings in one case.
std::vector<Listed> g_listed;
// Picks the window's reply to each envelope; left empty the reply is 1, and a reply of 0 makes the
// listing stop after that envelope.
std::function<platform::LRESULT(const EMENVELOPE*)> g_answer;

// Window procedure of the client window that sessions are taken for; messages other than
// EMLM_ENVELOPE go to DefWindowProc untouched.
platform::LRESULT ClientProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp, platform::LPARAM lp) {
  if (msg != EMLM_ENVELOPE) return platform::DefWindowProc(hwnd, msg, wp, lp);
  Listed seen;
  auto* env = reinterpret_cast<EMENVELOPE*>(lp);
  // A null envelope is the end mark: it is recorded and answered 0, and there is nothing to free.
  if (env == nullptr) {
    seen.end_mark = true;
    g_listed.push_back(seen);
    return 0;
  }
  seen.box_kind = env->boxKind;
  seen.status = env->status;
  seen.central = env->centralPosition;
  seen.entry = env->entryPosition;
  // Null subject or sender address is read as an empty string, which is how the damaged-record
  // tests see a record that fails its checks.
  seen.subject = env->subject ? env->subject : "";
  seen.sender = env->sender.address ? env->sender.address : "";
  // Both loops dereference files and recipients unchecked, so every envelope the listing sends
  // must carry both arrays, even an empty one.
  for (int i = 0; i < env->files->count; ++i) {
    seen.files.emplace_back(env->files->items[i]->name);
    seen.stored.emplace_back(env->files->items[i]->storedFile);
  }
  for (int i = 0; i < env->recipients->count; ++i) seen.recipients.emplace_back(env->recipients->items[i]->address);
  g_listed.push_back(seen);
  // The reply is taken before the free because g_answer reads the envelope.
  const platform::LRESULT answer = g_answer ? g_answer(env) : 1;
  EMLFREEENVELOPE(env);  // the envelope is the client's from the moment it was sent
  return answer;
}

// Every letter carries the same stamp, two attached files and two recipients, so subject and
// sender are what tell the listed records apart.
fixtures::RecordSpec Letter(const std::string& subject, const std::string& sender = "PETROV") {
  fixtures::RecordSpec record;
  record.stamp = {5, 3, 126, 10, 0, 0};
  record.sender_name = sender;
  record.sender_host = "AAA";
  record.size = 321;
  record.subject = subject;
  record.reference = "      ABCDEF";
  // Name and extension are shown joined by a dot and the number becomes the stored name: "QZMAIL",
  // "TXT", "000017" lists as QZMAIL.TXT with m000017.fil.
  record.files = {{"QZMAIL", "TXT", "000017", 1, 0, 'S'}, {"REPORT", "DOC", "000018", 0, 1, 'S'}};
  record.recipients = {{"IVANOV", "AAA", {}, 2}, {"GATE", "BBB", {}, 1}};
  // The external text "To:far" is what a type 4 session sees after GATE.BBB, past a backslash.
  record.externals = {{2, "To:far"}};
  return record;
}

// Each test gets fresh post-office and local directories, a client window and empty box files;
// settings and the connection flag are put back in TearDown.
class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    post_ = dirs_.MailDir("post");
    local_ = dirs_.MailDir("local");
    ulmex::MailSettings& settings = ulmex::MutableMailSettings();
    settings.post_office_dir = DosTestDirs::Dos(post_);
    settings.local_mail_dir = DosTestDirs::Dos(local_);
    // The user name makes IVANOV.BOX the box that EML_BOX_USER lists.
    settings.user_name = "IVANOV";
    platform::WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "EnvelopeListingClient";
    platform::RegisterClass(&wc);
    window_ = platform::CreateWindow("EnvelopeListingClient", "client", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window_, 0u);
    // With the flag at 0 a post-office box is refused, as WithoutLogOnOnlyTheLocalBoxIsListed
    // shows, so it is set here for the other tests.
    SetPostOfficeConnectionFlag(1);
    g_listed.clear();
    g_answer = nullptr;
    // Empty box files let an untouched box list only the end mark; the failure tests remove one of
    // them to make its listing fail.
    for (const char* f : {"MAIL.BOX", "IVANOV.BOX", "VSEM.BOX"}) fixtures::CreateEmptyFile(post_ / f);
    for (const char* f : {"LMAIL.BOX", "LOCAL.BOX"}) fixtures::CreateEmptyFile(local_ / f);
  }
  void TearDown() override {
    platform::DestroyWindow(window_);
    SetPostOfficeConnectionFlag(0);
    ulmex::ResetMailSettings();
    g_answer = nullptr;
  }

  // Sessions belong to the client window; the user type decides what is shown, type 4 getting
  // recipients and type 2 only letters tagged @#002.
  uint16_t Session(uint16_t user_type) { return TakeSessionSlot(window_, user_type, nullptr); }

  // A central record in MAIL.BOX and an entry for it in a post-office box.
  int32_t Post(const std::string& box, const fixtures::RecordSpec& record, uint8_t kind = 6, uint8_t status = 2,
               uint8_t marker = 6) {
    // The record goes to the end of MAIL.BOX and the entry points at the position returned for it;
    // the defaults kind 6, status 2, marker 6 make an entry that EML_BOX_USER lists.
    const int32_t position = fixtures::AppendCentralRecord(post_ / "MAIL.BOX", record);
    return fixtures::AppendBoxEntry(post_ / box, {kind, marker, record.stamp, position, status});
  }
  // Same as Post for the local directory, always with marker 6.
  int32_t Local(const fixtures::RecordSpec& record, uint8_t kind, uint8_t status) {
    const int32_t position = fixtures::AppendCentralRecord(local_ / "LMAIL.BOX", record);
    return fixtures::AppendBoxEntry(local_ / "LOCAL.BOX", {kind, 6, record.stamp, position, status});
  }

  // The end mark is written as "<end>", so each expected list closes with it.
  static std::vector<std::string> SubjectsSeen() {
    std::vector<std::string> out;
    for (const Listed& l : g_listed) out.push_back(l.end_mark ? "<end>" : l.subject);
    return out;
  }

  DosTestDirs dirs_;
  fs::path post_, local_;
  platform::HWND window_ = 0;
};

using Names = std::vector<std::string>;

TEST_F(Listing, ClientGetsEveryEnvelopeOfAFixtureBoxWithItsFields) {
  const uint16_t plain = Session(1);
  const uint16_t special = Session(4);
  const int32_t first_entry = Post("IVANOV.BOX", Letter("First"));
  Post("IVANOV.BOX", Letter("Second", "SIDOROV"));

  // The third argument is the reopen flag that
  // ReopenLetsTheHandlerRewriteTheBoxWhileTheListingRuns relies on; the envelopes sent are the
  // same with 0, as the second listing shows.
  ASSERT_EQ(EMLGetEnvelopeHeader(plain, EML_BOX_USER, 1), 0);
  ASSERT_EQ(SubjectsSeen(), (Names{"First", "Second", "<end>"}));
  const Listed& first = g_listed[0];
  EXPECT_EQ(first.box_kind, EML_BOX_USER);
  EXPECT_EQ(first.status, 2);
  // The first record starts MAIL.BOX, so its position is 0.
  EXPECT_EQ(first.central, 0);
  EXPECT_EQ(first.entry, first_entry);
  // 13 matches the fields given to AppendBoxEntry: kind and marker one byte each, six stamp bytes,
  // a four-byte position and a status byte.
  EXPECT_EQ(g_listed[1].entry, 13);
  // The sender is shown as name and host joined by a dot.
  EXPECT_EQ(first.sender, "PETROV.AAA");
  EXPECT_EQ(g_listed[1].sender, "SIDOROV.AAA");
  EXPECT_EQ(first.files, (std::vector<std::string>{"QZMAIL.TXT", "REPORT.DOC"}));
  EXPECT_EQ(first.stored, (std::vector<std::string>{"m000017.fil", "m000018.fil"}));
  EXPECT_TRUE(first.recipients.empty()) << "recipients are shown to user type 4 only";
  EXPECT_GT(g_listed[1].central, 0);

  g_listed.clear();
  ASSERT_EQ(EMLGetEnvelopeHeader(special, EML_BOX_USER, 0), 0);
  ASSERT_EQ(g_listed.size(), 3u);
  // For the type 4 session each recipient is name.host, with its external text after a backslash.
  EXPECT_EQ(g_listed[0].recipients, (std::vector<std::string>{"IVANOV.AAA", "GATE.BBB\\To:far"}));
}

TEST_F(Listing, WhichEntriesEachBoxKindReports) {
  const uint16_t session = Session(1);
  Post("IVANOV.BOX", Letter("incoming"));
  Post("IVANOV.BOX", Letter("received"), 6, 7);
  Post("IVANOV.BOX", Letter("deleted-by-me"), 6, 6);
  Post("IVANOV.BOX", Letter("deleted-entry"), 6, 2, 'D');
  Post("IVANOV.BOX", Letter("sent"), 8, 11);
  Post("IVANOV.BOX", Letter("closed"), 8, 13);
  Post("IVANOV.BOX", Letter("damaged"), 6, 2, 0x99);
  Post("VSEM.BOX", Letter("broadcast"));
  Local(Letter("local-in"), 16, 7);
  Local(Letter("local-out"), 17, 17);
  Local(Letter("local-broadcast"), 18, 7);
  Local(Letter("local-gone"), 17, 13);

  struct Case {
    uint16_t box;
    Names expected;
  };
  // Only kind 6 with status 2 and marker 6 counts as user mail and only kind 8 with status 11 as
  // sent; status 13 hides an entry from both a post-office box and the local one, while local-all
  // takes kinds 16, 17 and 18.
  const Case cases[] = {
      {EML_BOX_USER, {"incoming", "<end>"}},
      {EML_BOX_SENT, {"sent", "<end>"}},
      {EML_BOX_BROADCAST, {"broadcast", "<end>"}},
      {EML_BOX_LOCAL_ALL, {"local-in", "local-out", "local-broadcast", "<end>"}},
      {EML_BOX_LOCAL_OUTGOING, {"local-out", "<end>"}},
      {EML_BOX_LOCAL_BROADCAST, {"local-broadcast", "<end>"}},
  };
  // Each box kind is listed on its own and every listing ends with its own end mark.
  for (const Case& c : cases) {
    g_listed.clear();
    EXPECT_EQ(EMLGetEnvelopeHeader(session, c.box, 0), 0) << c.box;
    EXPECT_EQ(SubjectsSeen(), c.expected) << c.box;
  }
}

TEST_F(Listing, EmptyBoxGivesTheEndMarkOnlyAndAnswerZeroStops) {
  const uint16_t session = Session(1);
  ASSERT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_USER, 0), 0);
  EXPECT_EQ(SubjectsSeen(), (Names{"<end>"}));

  for (const char* s : {"one", "two", "three"}) Post("IVANOV.BOX", Letter(s));
  g_listed.clear();
  // Answering 0 to the first envelope stops the listing, yet the end mark still comes and the call
  // still returns 0.
  g_answer = [](const EMENVELOPE*) { return 0; };
  ASSERT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_USER, 0), 0);
  EXPECT_EQ(SubjectsSeen(), (Names{"one", "<end>"}));
}

TEST_F(Listing, ChannelSessionsSeeOnlyTheirTag) {
  Post("IVANOV.BOX", Letter("@#002 for channel two"));
  Post("IVANOV.BOX", Letter("plain letter"));
  Post("IVANOV.BOX", Letter("@#003 other channel"));
  Post("IVANOV.BOX", Letter("@#00"));

  // A type 2 session gets only the letter tagged @#002; the other tag, the untagged letter and the
  // too-short "@#00" are all left out.
  ASSERT_EQ(EMLGetEnvelopeHeader(Session(2), EML_BOX_USER, 0), 0);
  EXPECT_EQ(SubjectsSeen(), (Names{"@#002 for channel two", "<end>"}));
  g_listed.clear();
  ASSERT_EQ(EMLGetEnvelopeHeader(Session(1), EML_BOX_USER, 0), 0);
  // A type 1 session gets all four letters plus the end mark.
  EXPECT_EQ(g_listed.size(), 5u);
}

TEST_F(Listing, WithoutLogOnOnlyTheLocalBoxIsListed) {
  SetPostOfficeConnectionFlag(0);
  const uint16_t session = Session(1);
  Post("IVANOV.BOX", Letter("incoming"));
  Local(Letter("local-in"), 16, 7);
  // Without the connection flag the post-office box gives 1 and not even an end mark; the local
  // box is still listed.
  EXPECT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_USER, 0), 1);
  EXPECT_TRUE(g_listed.empty());
  EXPECT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_LOCAL_ALL, 0), 0);
  EXPECT_EQ(SubjectsSeen(), (Names{"local-in", "<end>"}));
}

TEST_F(Listing, FailuresBeforeTheFirstEnvelopeSendNothing) {
  const uint16_t session = Session(1);
  // Session 0 was never taken.
  EXPECT_EQ(EMLGetEnvelopeHeader(0, EML_BOX_USER, 0), 1) << "unknown session";
  fs::remove(post_ / "VSEM.BOX");
  EXPECT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_BROADCAST, 0), 1);
  // LOCAL.BOX is still there, yet without its record file the local listing fails.
  fs::remove(local_ / "LMAIL.BOX");
  EXPECT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_LOCAL_ALL, 0), 1);
  // Each of the three failures returns 1 before anything reaches the window.
  EXPECT_TRUE(g_listed.empty()) << "not even the end mark";
}

TEST_F(Listing, DamagedEntriesDoNotHideTheOnesBehindThem) {
  const uint16_t session = Session(1);
  Post("IVANOV.BOX", Letter("before"));
  // An entry whose record lies past the end of MAIL.BOX, one with a negative position, and
  // one whose position points into the middle of a record.
  fixtures::AppendBoxEntry(post_ / "IVANOV.BOX", {6, 6, {}, 1 << 20, 2});
  // Each damaged entry below still gives an envelope with empty fields, and the listing goes on to
  // the next entry.
  fixtures::AppendBoxEntry(post_ / "IVANOV.BOX", {6, 6, {}, -7, 2});
  fixtures::AppendBoxEntry(post_ / "IVANOV.BOX", {6, 6, {}, 3, 2});
  Post("IVANOV.BOX", Letter("after"));
  fixtures::AppendBytes(post_ / "IVANOV.BOX", {6, 6, 1, 2, 3});  // a torn last entry

  ASSERT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_USER, 0), 0);
  // The three bad entries list as empty envelopes between the two letters; the torn trailing bytes
  // give none.
  ASSERT_EQ(SubjectsSeen(), (Names{"before", "", "", "", "after", "<end>"}));
  EXPECT_EQ(g_listed[1].sender, ".") << "a record that fails its checks reads as released";
  EXPECT_TRUE(g_listed[1].files.empty());
  EXPECT_EQ(g_listed[4].files.size(), 2u);
}

TEST_F(Listing, RecordCutByTheEndOfItsFileListsAsDamaged) {
  const uint16_t session = Session(1);
  Local(Letter("whole"), EML_BOX_LOCAL_OUTGOING, EML_STATUS_SAVED);
  // A crash while LMAIL.BOX was written: a record whose counts claim 32767 files and
  // recipients, cut after the first file.
  std::vector<uint8_t> cut = fixtures::CentralRecordBytes(Letter("cut"), static_cast<int32_t>(fs::file_size(local_ / "LMAIL.BOX")));
  // Bytes 25 to 28 hold the two little-endian 16-bit counts; 0xff, 0x7f gives 32767 for each.
  cut[25] = cut[27] = 0xff;
  cut[26] = cut[28] = 0x7f;
  // The record is kept to 72 bytes, 37 + 3 + 12 + 20, far short of what the counts claim.
  cut.resize(37 + 3 + 12 + 20);
  const int32_t at = fixtures::AppendBytes(local_ / "LMAIL.BOX", cut);
  // The entry points at the offset AppendBytes returned for the cut record.
  fixtures::AppendBoxEntry(local_ / "LOCAL.BOX", {EML_BOX_LOCAL_OUTGOING, 6, {}, at, EML_STATUS_SAVED});

  ASSERT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_LOCAL_ALL, 0), 0);
  // The cut record lists as one empty envelope with no files or recipients, and the listing still
  // ends normally.
  ASSERT_EQ(SubjectsSeen(), (Names{"whole", "", "<end>"}));
  EXPECT_EQ(g_listed[0].files.size(), 2u);
  EXPECT_TRUE(g_listed[1].files.empty());
  EXPECT_TRUE(g_listed[1].recipients.empty());
}

TEST_F(Listing, ReopenLetsTheHandlerRewriteTheBoxWhileTheListingRuns) {
  const uint16_t session = Session(1);
  Post("IVANOV.BOX", Letter("one"));
  Post("IVANOV.BOX", Letter("two"));
  const std::string box = DosTestDirs::Dos(post_ / "IVANOV.BOX");

  // The handler appends an entry to the box the way sending does (SH_DENYRW), which the
  // open listing would refuse without the reopen flag.
  int appended = 0;
  // The handler opens the box for appending with SH_DENYRW on every envelope, so each open
  // succeeds only while the listing does not hold the box.
  g_answer = [&](const EMENVELOPE* env) {
    ulmex::TFOstream out(box.c_str(), ulmex::TFOstream::kAppend, 128, SH_DENYRW);
    // The appended counter keeps the copy of "one" from being appended again when the listing
    // reaches it.
    if (out.state() == ulmex::kStreamGood && appended == 0 && std::string(env->subject) == "one") {
      envelopes::UserBox entry;
      entry.kind = 6;
      entry.marker = 6;
      // The new entry points at the same central record, which is why "one" is listed a second
      // time.
      entry.position = env->centralPosition;
      entry.status = 2;
      envelopes::WriteBoxEntry(out, entry);
      ++appended;
    }
    return 1;
  };
  ASSERT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_USER, 1), 0);
  EXPECT_EQ(appended, 1);
  EXPECT_EQ(SubjectsSeen(), (Names{"one", "two", "one", "<end>"})) << "the appended entry is reached too";
}

}  // namespace

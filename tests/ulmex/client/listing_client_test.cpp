// A client of the library, using only the public headers: it starts a session on a
// workstation whose post office the test wrote byte by byte, logs on, lists its box and
// gets every envelope with its fields, then logs off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/mailbox_writer.h"
#include "fixtures/post_office.h"
#include "platform/codepage.h"
#include "platform/window.h"
#include "ulmex/ulmex.h"

namespace {

using namespace platform;

// The fields ClientProc copies out of each envelope before freeing it.
struct Seen {
  uint16_t box_kind = 0;
  uint8_t status = 0;
  std::vector<uint8_t> stamp;
  uint32_t size = 0;
  std::string sender, subject;
  std::vector<std::string> files, recipients;
};

// The window procedure has no context argument, so results go into globals the test reads after
// listing.
std::vector<Seen> g_seen;
int g_end_marks = 0;

LRESULT ClientProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != EMLM_ENVELOPE) return DefWindowProc(hwnd, message, wparam, lparam);
  auto* envelope = reinterpret_cast<EMENVELOPE*>(lparam);
  // A null envelope is the end mark of one listing.
  if (envelope == nullptr) {
    ++g_end_marks;
    return 0;
  }
  Seen seen;
  seen.box_kind = envelope->boxKind;
  seen.status = envelope->status;
  seen.stamp.assign(envelope->stamp, envelope->stamp + 6);
  seen.size = envelope->size;
  seen.sender = envelope->sender.address ? envelope->sender.address : "";
  seen.subject = envelope->subject ? envelope->subject : "";
  for (int i = 0; envelope->files && i < envelope->files->count; ++i)
    seen.files.push_back(std::string(envelope->files->items[i]->name));
  for (int i = 0; envelope->recipients && i < envelope->recipients->count; ++i)
    seen.recipients.push_back(envelope->recipients->items[i]->address);
  g_seen.push_back(seen);
  EMLFREEENVELOPE(envelope);  // a listed envelope belongs to the client
  return 1;
}

// The second of the stamp tells the two letters apart; the subject is stored as code page 866
// bytes, as the central file holds it.
fixtures::RecordSpec Letter(const std::string& subject_utf8, uint8_t second) {
  fixtures::RecordSpec record;
  record.stamp = {12, 12, 126, 9, 30, second};
  record.sender_name = "PETROV";
  record.sender_host = "AAA";
  record.size = 2048;
  record.subject = cp866(subject_utf8);
  record.reference = "      ABCDEF";
  record.files = {{"QZMAIL", "TXT", "000001", 1, 0, 'S'}};
  record.recipients = {{"IVANOV", "AAA", {}, 2}};
  return record;
}

TEST(ListingClient, ListsEveryEnvelopeOfItsBoxWithItsFields) {
  fixtures::WorkstationSpec spec;
  spec.post_office.node = "AAA";
  spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}, {.name = "PETROV", .password = "PW"}};
  spec.post_office.boxes = {"IVANOV", "PETROV"};
  // The lower-case logon name and password still match the registered IVANOV, as EMLWhoAmI's
  // answer below confirms.
  spec.name = "ivanov";
  spec.password = "secret";
  fixtures::Workstation ws(spec);

  // The post office as another workstation left it: two letters for IVANOV.
  const std::string mail_box = ws.post_office().mail_dir_host() / "MAIL.BOX";
  const std::string ivanov_box = ws.post_office().mail_dir_host() / "IVANOV.BOX";
  for (uint8_t second : {1, 2}) {
    fixtures::RecordSpec letter = Letter(second == 1 ? "Отчёт за ноябрь" : "План", second);
    const int32_t position = fixtures::AppendCentralRecord(mail_box, letter);
    // Each box entry points at the offset of its central record.
    fixtures::AppendBoxEntry(ivanov_box, {6, 6, letter.stamp, position, 2});
  }

  WNDCLASS wc{};
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = "ListingClient";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND window = CreateWindow("ListingClient", "client", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(window, 0u);

  // A session number of 0 means the start failed.
  const uint16_t session = EMLGlobalStart(window, ws.qzwmail_ini_dos().c_str(), 1, nullptr);
  ASSERT_NE(session, 0);
  ASSERT_EQ(EMLConnect(session, 1), 0);
  char who[64] = {};
  EMLWhoAmI(who, sizeof who);
  EXPECT_STREQ(who, "IVANOV.AAA");

  // By the time this returns, ClientProc has already been given both envelopes and exactly one end
  // mark, in file order.
  EXPECT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_USER, 1), 0);
  EXPECT_EQ(g_end_marks, 1);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].subject, cp866("Отчёт за ноябрь"));
  EXPECT_EQ(g_seen[1].subject, cp866("План"));
  for (const Seen& s : g_seen) {
    EXPECT_EQ(s.box_kind, EML_BOX_USER);
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.size, 2048u);
    EXPECT_EQ(s.sender, "PETROV.AAA");
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_NE(s.files[0].find("QZMAIL"), std::string::npos);
    EXPECT_TRUE(s.recipients.empty());  // only the post office's own client (type 4) sees them
  }
  // The listed stamp is copied from the record unchanged.
  EXPECT_EQ(g_seen[1].stamp, (std::vector<uint8_t>{12, 12, 126, 9, 30, 2}));

  EXPECT_EQ(EMLDisconnect(session), 0);
  EXPECT_EQ(EMLGlobalStop(session), 0);
  DestroyWindow(window);
}

}  // namespace

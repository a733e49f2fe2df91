// Polling through the real library: when a poll talks to the library, what it lists, and when
// it alerts.
#include <filesystem>

#include "tests/vantrel/notifier_fixture.h"

namespace vantrel_test {
namespace {

using namespace platform;

class Polling : public NotifierTest {
 protected:
  void SetUp() override {
    NotifierTest::SetUp();
    alerts_ = automation::on(automation::message_box(cp1251("Вы получили новые документы.")), automation::press_enter());
  }
  // A line the library cannot have listed: it survives every poll that does not talk to it.
  void MarkList() {
    SendMessage(vantrel::Notifier().list_box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("~marker"));
  }
  bool ListStillMarked() const {
    for (const auto& [text, kind] : Lines())
      if (text == "~marker") return true;
    return false;
  }
  // Makes MAIL.BOX look changed without adding an envelope.
  void TouchMailBox() {
    std::filesystem::last_write_time(MailBoxHost(), std::filesystem::last_write_time(MailBoxHost()) + std::chrono::seconds(5));
  }
  automation::Registration alerts_;
};

TEST_F(Polling, FirstPollListsTheBoxAndAlertsOnce) {
  WriteSettings("messageAlert=1\r\n");
  Deliver("Отчет за ноябрь", 1);
  Deliver("План", 2, "SIDOROV");
  Start();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // Sorted by sender address, whatever the dates.
  EXPECT_EQ(lines[0].first, "PETROV.AAA\t12/12/26 09:30\tОтчет за ноябрь");
  EXPECT_EQ(lines[1].first, "SIDOROV.AAA\t12/12/26 09:30\tПлан");
  EXPECT_EQ(lines[0].second, 1);
  EXPECT_EQ(NewEnvelopeAlerts(), 1);
  EXPECT_STREQ(vantrel::ThePoll().user_name, "IVANOV.AAA");
  EXPECT_EQ(SendMessage(vantrel::Notifier().list_box, LB_GETCURSEL, 0, 0), 0);
  // The caption names the user whose box is shown.
  EXPECT_EQ(window_text(vantrel::Notifier().panel), "Vantrel - IVANOV.AAA");
  EXPECT_EQ(window_text(vantrel::Notifier().main_window), "Vantrel - IVANOV.AAA");
  // The library was dropped again: nothing of it stays loaded between polls.
  EXPECT_EQ(GetModuleHandle("ulmex.dll"), 0u);
  EXPECT_EQ(vantrel::TheMailLibrary().session, 0);
}

// The post office moves (its directory renamed, IsCnfDir and MAILDIR following it): the next
// change test watches the new MAIL.BOX, and a letter that arrives there is announced.
TEST_F(Polling, APostOfficeThatMovedIsWatchedWhereItIsNow) {
  WriteSettings("messageAlert=1\r\n");
  Deliver("Первое", 1);
  Start();
  Tick(31);  // a change test after the listing: the old place is watched
  ASSERT_EQ(Lines().size(), 1u);
  const auto old_dir = workstation_->post_office().cnf_dir_host();
  const auto new_dir = old_dir.parent_path() / "NEWPOST";
  std::filesystem::rename(old_dir, new_dir);
  std::string cnf = fixtures::ReadFile(new_dir / "is99.cnf");
  const std::string old_mail_dir = "F:\\POST\\MAIL";
  ASSERT_NE(cnf.find(old_mail_dir), std::string::npos);
  cnf.replace(cnf.find(old_mail_dir), old_mail_dir.size(), "F:\\NEWPOST\\MAIL");
  fixtures::WriteFile(new_dir / "is99.cnf", cnf);
  WritePrivateProfileString("QZWMail", "IsCnfDir", "F:\\NEWPOST", workstation_->qzwmail_ini_dos().c_str());
  Tick(31);
  EXPECT_EQ(Lines().size(), 1u);
  Deliver("Второе", 2, "PETROV", new_dir / "MAIL");
  Tick(31);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].first.find("Второе"), std::string::npos);
  EXPECT_EQ(NewEnvelopeAlerts(), 2);
}

// The list shows every character the two code pages share.
TEST_F(Polling, TheListShowsYoAndNumeroAsSent) {
  Deliver("Счёт №7 от Ёлкина, 20°", 1);
  Start();
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].first, "PETROV.AAA\t12/12/26 09:30\tСчёт №7 от Ёлкина, 20°");
}

TEST_F(Polling, AnUnforcedPollRunsOnTheThirtyFirstTick) {
  Start();  // interval 5 by default
  Deliver("Новое", 3);
  MarkList();
  Tick(30);
  EXPECT_TRUE(ListStillMarked());
  Tick(1);
  EXPECT_FALSE(ListStillMarked());
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(Polling, UnchangedMailBoxLoadsNoLibrary) {
  Start();
  MarkList();
  // A poll that talked to the library would have emptied the list first.
  Tick(31);
  EXPECT_TRUE(ListStillMarked());
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdPollNow, 0);  // F5
  EXPECT_TRUE(ListStillMarked());
  Deliver("Пришло", 4);
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdPollNow, 0);
  EXPECT_FALSE(ListStillMarked());
}

// A sender appends the letter's record to MAIL.BOX before the user's entry: a listing that ran
// in between missed the letter, and the entry that came after it must still be noticed.
TEST_F(Polling, AnEntryWrittenAfterItsRecordIsListedAtTheNextPoll) {
  WriteSettings("timerTick=1\r\n");
  fixtures::RecordSpec record;
  record.stamp = StampOf(7);
  record.sender_name = "PETROV";
  record.sender_host = "AAA";
  record.subject = platform::cp866("Вдогонку");
  record.recipients = {{"IVANOV", "AAA", {}, 2}};
  const int32_t position = fixtures::AppendCentralRecord(MailBoxHost(), record);
  Start();
  EXPECT_TRUE(Lines().empty());
  fixtures::AppendBoxEntry(BoxHost(), {6, 6, record.stamp, position, 2});
  Tick(7);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].first.find("Вдогонку"), std::string::npos);
}

TEST_F(Polling, AlertsOnlyWhenMoreLinesThanLastTime) {
  WriteSettings("messageAlert=1\r\ntimerTick=1\r\n");
  for (int s = 1; s <= 3; ++s) Deliver("Письмо", s);
  Start();
  ASSERT_EQ(Lines().size(), 3u);
  ASSERT_EQ(NewEnvelopeAlerts(), 1);

  TouchMailBox();  // 3 after 3
  Tick(7);
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_EQ(NewEnvelopeAlerts(), 1);

  Deliver("Письмо", 4);  // 4 after 3
  Tick(7);
  EXPECT_EQ(Lines().size(), 4u);
  EXPECT_EQ(NewEnvelopeAlerts(), 2);

  // Two entries deleted by their recipient: 2 after 4, no alert; then 3 after 2 alerts.
  const std::string box = BoxHost();
  std::filesystem::remove(box);
  fixtures::CreateEmptyFile(box);
  for (int s = 1; s <= 4; ++s) {
    fixtures::AppendBoxEntry(box, {6, static_cast<uint8_t>(s <= 2 ? 'D' : 6), StampOf(s), 0, 2});
  }
  TouchMailBox();
  Tick(7);
  EXPECT_EQ(vantrel::ThePoll().listed, 2);
  EXPECT_EQ(NewEnvelopeAlerts(), 2);
  Deliver("Письмо", 5);
  Tick(7);
  EXPECT_EQ(vantrel::ThePoll().listed, 3);
  EXPECT_EQ(NewEnvelopeAlerts(), 3);
}

TEST_F(Polling, ListingWaitsWhileTheMailProgramRuns) {
  WriteSettings("messageAlert=1\r\n");
  Deliver("Письмо", 1);
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "QZMailMDI";
  RegisterClass(&wc);
  HWND mail = CreateWindow("QZMailMDI", "QZ:Почта", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  Start();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(NewEnvelopeAlerts(), 0);
  EXPECT_EQ(vantrel::ThePoll().mailbox_size, 0);  // forgotten: the next poll tries again
  DestroyWindow(mail);
  UnregisterClass("QZMailMDI", 0);
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdPollNow, 0);
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(NewEnvelopeAlerts(), 1);
}

TEST_F(Polling, WithoutAPostOfficeOnlyTheFirstPollTalksToTheLibrary) {
  TearDown();
  SetUpWorkstation([](fixtures::WorkstationSpec& spec) { spec.omit_is_cnf_dir = true; });
  Start();
  EXPECT_EQ(vantrel::ThePoll().mailbox_size, 0);
  MarkList();
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdPollNow, 0);
  Tick(31);
  EXPECT_TRUE(ListStillMarked());
}

TEST_F(Polling, FirstPollNeedsAReadableMailBox) {
  std::filesystem::remove(MailBoxHost());
  Deliver("Письмо", 1);  // the box has an entry, MAIL.BOX is written anew below
  std::filesystem::remove(MailBoxHost());
  Start();
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(vantrel::ThePoll().force);
}

TEST_F(Polling, ReleasesOnlyTheReferencesItTook) {
  // Another holder of the library in this process (a tool or a second client).
  const HINSTANCE held = LoadLibrary("ulmex.dll");
  ASSERT_GT(held, 32u);
  Deliver("Письмо", 1);
  Start();
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(GetModuleUsage(held), 1);
  FreeLibrary(held);
  EXPECT_EQ(GetModuleHandle("ulmex.dll"), 0u);
}

TEST_F(Polling, DocumentEnvelopesAndCoversInTheRealListing) {
  Deliver("@#002     Приказ 5", 1, "BORISOV");
  Deliver("@#002     Конверт для документооборота", 2, "BORISOV");
  Deliver("Конверт для документооборота", 3, "ANTONOV");
  Start();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, "ANTONOV.AAA\t12/12/26 09:30\tКонверт для документооборота");
  EXPECT_EQ(lines[0].second, 1);
  EXPECT_EQ(lines[1].first, "BORISOV.AAA\t12/12/26 09:30\tПриказ 5");
  EXPECT_EQ(lines[1].second, 2);
  EXPECT_EQ(vantrel::ThePoll().listed, 2);
}

TEST_F(Polling, ArrivalsReachTheTrayAndTheDesktop) {
  Start();
  Deliver("Счет", 1);
  Deliver("@#002     Приказ", 2, "BORISOV");
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdPollNow, 0);
  const auto calls = desktop::calls();
  int notifications = 0;
  int last_count = -1;
  for (const auto& call : calls) {
    if (call.kind == desktop::Call::Kind::Notify) {
      ++notifications;
      EXPECT_EQ(call.body, cp1251("PETROV.AAA: Счет\nBORISOV.AAA: Приказ"));  // in the order listed
    }
    if (call.kind == desktop::Call::Kind::ShowTray) last_count = call.tray.count;
  }
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(last_count, 2);
}

TEST_F(Polling, TheDesktopNotificationCanBeTurnedOff) {
  WriteSettings("desktop_notify=0\r\n");
  Start();
  Deliver("Счет", 1);
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdPollNow, 0);
  EXPECT_EQ(vantrel::ThePoll().listed, 1);
  for (const auto& call : desktop::calls()) EXPECT_NE(call.kind, desktop::Call::Kind::Notify);
}

}  // namespace
}  // namespace vantrel_test

namespace vantrel_test {
namespace {

using namespace platform;

// The library shows its own message box when the log-on fails; its modal loop dispatches the
// panel's timer, and a poll must not start inside the poll under way.
TEST_F(NotifierTest, NoPollStartsInsideAPollUnderWay) {
  TearDown();
  SetUpWorkstation([](fixtures::WorkstationSpec& spec) { spec.password = "WRONG"; });
  int boxes = 0;
  auto during = automation::on(automation::Match{}, [&](automation::Dialog& d) {
    ++boxes;
    vantrel::PollNow();  // a tick due while the box is open
    d.enter();
  });
  auto during_boxes = automation::on(automation::message_box(""), [&](automation::Dialog& d) {
    ++boxes;
    vantrel::PollNow();
    d.enter();
  });
  Start();
  EXPECT_GE(boxes, 1);
  EXPECT_EQ(vantrel::TheMailLibrary().session, 0);
  EXPECT_EQ(vantrel::TheMailLibrary().references, 0);
  EXPECT_EQ(GetModuleHandle("ulmex.dll"), 0u);
}

}  // namespace
}  // namespace vantrel_test

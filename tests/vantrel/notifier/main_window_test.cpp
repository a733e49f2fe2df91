// The main window and the panel laid over it: layout, following, minimum size, Escape, the
// system menu, the banner flash, and the settings saved at exit.
#include "tests/vantrel/notifier_fixture.h"
#include "vantrel/banner.h"

namespace vantrel_test {
namespace {

using namespace platform;

class MainWindow : public NotifierTest {
 protected:
  void SetUp() override {
    NotifierTest::SetUp();
    Start();
  }
  static RECT Rect(HWND hwnd) {
    RECT r = {};
    GetWindowRect(hwnd, &r);
    return r;
  }
  HWND main() const { return vantrel::Notifier().main_window; }
  HWND panel() const { return vantrel::Notifier().panel; }
  void ExpectPanelOnMain() const {
    const RECT m = Rect(main()), p = Rect(panel());
    EXPECT_EQ(p.left, m.left);
    EXPECT_EQ(p.top, m.top);
    EXPECT_EQ(p.right - p.left, m.right - m.left - 1);
    EXPECT_EQ(p.bottom - p.top, m.bottom - m.top - 1);
  }
  // The controls lie whole in the panel's client area: the buttons in the bottom right corner
  // side by side, the list (with its 2-pixel frame) above the banner's 34 pixels at the bottom.
  void ExpectControlsWhole() const {
    RECT client;
    GetClientRect(panel(), &client);
    auto in_panel = [&](HWND control) {
      RECT r = Rect(control);
      MapWindowPoints(0, panel(), reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    const RECT settings = in_panel(vantrel::Notifier().settings_button);
    const RECT help = in_panel(vantrel::Notifier().help_button);
    const RECT list = in_panel(vantrel::Notifier().list_box);
    for (const RECT& button : {settings, help}) {
      EXPECT_GE(button.top, 0);
      EXPECT_LE(button.bottom, client.bottom - 8);
      EXPECT_GT(button.bottom - button.top, 0);
    }
    EXPECT_EQ(help.right, client.right - 10);
    EXPECT_EQ(settings.right, help.left - 10);
    EXPECT_EQ(list.left, 15);
    EXPECT_EQ(list.top, 15);
    EXPECT_EQ(list.right, client.right - 15);
    EXPECT_LE(list.bottom + 2, client.bottom - 34);
  }
};

TEST_F(MainWindow, StartsAtTheSavedRectangleWithThePanelOverIt) {
  EXPECT_EQ(window_class_name(main()), "Vantrel");
  EXPECT_EQ(window_text(main()), "Vantrel - IVANOV.AAA");  // after the first poll: whose box it shows
  const RECT m = Rect(main());
  EXPECT_EQ(m.left, 10);
  EXPECT_EQ(m.top, 10);
  EXPECT_EQ(m.right - m.left, 620);
  EXPECT_EQ(m.bottom - m.top, 200);
  ExpectPanelOnMain();
  EXPECT_TRUE(GetWindowLong(panel(), GWL_STYLE) & WS_THICKFRAME);
  ExpectControlsWhole();
}

TEST_F(MainWindow, PanelFollowsTheMainWindowAndTheMainWindowFollowsThePanel) {
  MoveWindow(main(), 100, 50, 700, 300, TRUE);
  ExpectPanelOnMain();
  EXPECT_EQ(vantrel::TheSettings().wwin, 700);
  // Dragging the panel's caption takes the main window along.
  user_moves_window(panel(), 220, 80, 699, 299);
  EXPECT_EQ(Rect(main()).left, 220);
  EXPECT_EQ(Rect(main()).top, 80);
  ExpectPanelOnMain();
  EXPECT_EQ(vantrel::TheSettings().xwin, 220);
}

TEST_F(MainWindow, CannotBeMadeSmallerThan620By200) {
  user_moves_window(main(), 10, 10, 300, 100);
  RECT m = Rect(main());
  EXPECT_EQ(m.right - m.left, 620);
  EXPECT_EQ(m.bottom - m.top, 200);
  RECT p = Rect(panel());
  EXPECT_EQ(p.right - p.left, 619);
  EXPECT_EQ(p.bottom - p.top, 199);
  ExpectControlsWhole();
  // The buttons sit at the bottom right of the new size.
  user_moves_window(main(), 10, 10, 800, 400);
  ExpectControlsWhole();
}

TEST_F(MainWindow, EscapeMinimisesAndTheSystemMenuReachesTheMainWindow) {
  SendMessage(panel(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsIconic(main()));
  ShowWindow(main(), SW_RESTORE);
  SendMessage(panel(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(main()));
  ShowWindow(main(), SW_RESTORE);
  SendMessage(panel(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(main()));
}

TEST_F(MainWindow, SystemMenuCarriesTheProgramsItems) {
  const HMENU menu = GetSystemMenu(panel(), FALSE);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 7);
  const UINT expected[] = {0, 128, 125, 153, 154, 0, 135};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetMenuItemID(menu, count - 7 + i), expected[i]) << i;
  EXPECT_EQ(menu_item_text(menu, 153, MF_BYCOMMAND), cp1251("Запустить QZ:Документооборот"));

  auto about = automation::on(automation::message_box("", cp1251("О программе Vantrel версии 1.0")), automation::press_enter());
  SendMessage(panel(), WM_SYSCOMMAND, vantrel::kSysCmdAbout, 0);
  EXPECT_EQ(about.uses(), 1);
  EXPECT_EQ(automation::beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
}

TEST_F(MainWindow, AcceleratorsGiveTheirCommands) {
  // F1 through the table, as the message loop translates it.
  MSG msg = {};
  msg.hwnd = vantrel::Notifier().list_box;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_F1;
  EXPECT_EQ(TranslateAccelerator(main(), vantrel::Notifier().accelerators, &msg), 1);
  const auto calls = shell::calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, shell::Call::Kind::Help);
  EXPECT_EQ(calls.back().flags, static_cast<UINT>(HELP_INDEX));
  // F5 through the program's own loop polls at once.
  Deliver("По F5", 1);
  PostMessage(vantrel::Notifier().list_box, WM_KEYDOWN, VK_F5, 0);
  PostMessage(main(), WM_CLOSE, 0, 0);
  vantrel::RunMessageLoop();
  EXPECT_EQ(vantrel::ThePoll().listed, 1);  // the windows are gone with the loop
}

TEST_F(MainWindow, BannerFlashesTwiceOnAClickInsideIt) {
  UpdateWindow(panel());
  InvalidateRect(panel(), nullptr, TRUE);
  UpdateWindow(panel());
  RECT client;
  GetClientRect(panel(), &client);
  const int y = client.bottom - 2 - 16;
  auto blits = [&] {
    int n = 0;
    for (const auto& call : drawing_record(panel()))
      if (call.op == DrawCall::Op::BitBlt) ++n;
    return n;
  };
  clear_drawing_record(panel());
  SendMessage(panel(), WM_LBUTTONUP, 0, MAKELPARAM(vantrel::kBannerLeft, y));  // on the edge: outside
  SendMessage(panel(), WM_LBUTTONUP, 0, MAKELPARAM(400, y));
  EXPECT_EQ(blits(), 0);
  const uint64_t before = clock_.monotonic_ms();
  SendMessage(panel(), WM_LBUTTONUP, 0, MAKELPARAM(100, y));
  EXPECT_EQ(blits(), 4);
  EXPECT_GE(clock_.monotonic_ms() - before, 300u);
  EXPECT_LT(clock_.monotonic_ms() - before, 400u);
}

TEST_F(MainWindow, ClosingSavesTheSettingsWithTheLastRectangle) {
  MoveWindow(main(), 123, 45, 640, 240, TRUE);
  PostMessage(main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(vantrel::RunMessageLoop(), 0);
  const std::string text = ReadSettingsFile();
  EXPECT_NE(text.find("xwin=123"), std::string::npos);
  EXPECT_NE(text.find("ywin=45"), std::string::npos);
  EXPECT_NE(text.find("wwin=640"), std::string::npos);
  EXPECT_NE(text.find("hwin=240"), std::string::npos);
}

}  // namespace
}  // namespace vantrel_test

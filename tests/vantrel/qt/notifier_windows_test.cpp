// The notifier's windows on the Qt backend (offscreen, in a child process): the main window
// with its list of both kinds of lines and the banner, and the options dialog, photographed
// into BUILD/screenshots and checked for real content.
#include <algorithm>

#include "fixtures/child_process.h"
#include "fixtures/qt_test_support.h"
#include "tests/vantrel/notifier_fixture.h"

namespace vantrel_test {
namespace {

using namespace platform;

constexpr const char* kRole = "VANTREL_QT_CHILD";

size_t options_colours = 0;

// Runs from the options dialog's own modal loop, once the widgets have their places.
void PhotographOptions(HWND dialog, UINT, UINT id, DWORD) {
  KillTimer(dialog, id);
  EXPECT_TRUE(qt_test::save_screenshot(dialog, qt_test::screenshot_dir() + "/vantrel_options.png"));
  options_colours = qt_test::distinct_colours(dialog);
  EXPECT_EQ(qt_test::unfit_texts(dialog), "");
  PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(NotifierTest, QtChildShowsTheWindows) {
  if (!fixtures::ChildRole(kRole)) GTEST_SKIP() << "runs as a program of NotifierOnQt";
  ASSERT_STREQ(window_backend_name(), "qt");
  Deliver("Отчет за квартал", 1, "PETROV");
  Deliver("@#002     Приказ о премировании", 2, "BORISOV");
  // A subject longer than the list is wide: it ends with "…".
  Deliver("Совещание в пятницу: итоги квартала, план на следующий год, премии, отпуска и всё прочее", 3, "SIDOROV");
  Start();
  ASSERT_EQ(Lines().size(), 3u);
  const HWND panel = vantrel::Notifier().panel;
  // A mail line current, so that the document line shows its own colours.
  SendMessage(vantrel::Notifier().list_box, LB_SETCURSEL, 2, 0);
  for (int i = 0; i < 5; ++i) pump_pending_messages();
  const std::string dir = qt_test::screenshot_dir();
  EXPECT_TRUE(qt_test::save_screenshot(panel, dir + "/vantrel_main.png"));
  fixtures::TellParent("main colours " + std::to_string(qt_test::distinct_colours(panel)));
  EXPECT_EQ(qt_test::unfit_texts(panel), "");

  auto options = automation::on(automation::dialog(vantrel::kOptionsDialog), [&](automation::Dialog& d) {
    d.check(109);
    SetTimer(d.hwnd(), 99, 50, PhotographOptions);
  });
  SendMessage(panel, WM_COMMAND, vantrel::kSettingsButton, 0);
  fixtures::TellParent("options colours " + std::to_string(options_colours));

  // More lines than the list shows: the wheel scrolls it (there are no scroll bars).
  for (int i = 0; i < 20; ++i) Deliver("Письмо " + std::to_string(i), 10 + i, "ZAITSEV");
  vantrel::PollNow();
  const HWND list = vantrel::Notifier().list_box;
  qt_test::wheel(list, -2);
  const auto down = SendMessage(list, LB_GETTOPINDEX, 0, 0);
  qt_test::wheel(list, 1);
  const auto up = SendMessage(list, LB_GETTOPINDEX, 0, 0);
  fixtures::TellParent("wheel " + std::to_string(down) + " " + std::to_string(up));
  fixtures::TellParent("done");
}

TEST(NotifierOnQt, MainWindowAndOptionsDialog) {
  fixtures::ChildProcess child({"--gtest_filter=NotifierTest.QtChildShowsTheWindows"},
                               {{kRole, "1"}, {"VANTREL_TEST_UI", "qt"}, {"QT_QPA_PLATFORM", qt_test::child_platform()}});
  std::vector<std::string> said;
  for (std::string line = child.ReadLine(); !line.empty() && line != "done"; line = child.ReadLine()) said.push_back(line);
  EXPECT_EQ(child.Wait(), 0);
  auto colours = [&](const std::string& what) -> size_t {
    for (const auto& line : said)
      if (line.rfind(what + " colours ", 0) == 0) return std::stoul(line.substr(what.size() + 9));
    return 0;
  };
  // Face, list, three text colours, icons and the banner's artwork.
  EXPECT_GE(colours("main"), 8u);
  EXPECT_GE(colours("options"), 4u);
  EXPECT_NE(std::find(said.begin(), said.end(), "wheel 6 3"), said.end());  // three lines a notch
  EXPECT_TRUE(std::filesystem::exists(qt_test::screenshot_dir() + "/vantrel_main.png"));
  EXPECT_TRUE(std::filesystem::exists(qt_test::screenshot_dir() + "/vantrel_options.png"));
}

}  // namespace
}  // namespace vantrel_test

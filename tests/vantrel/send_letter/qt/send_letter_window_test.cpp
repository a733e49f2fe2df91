// The send-letter dialog on the Qt backend (offscreen, in a child process), filled with a
// Cyrillic letter and its list of addresses opened, photographed into BUILD/screenshots and
// checked for real content.
#include "fixtures/child_process.h"
#include "fixtures/qt_test_support.h"
#include "tests/vantrel/notifier_fixture.h"
#include "vantrel/send_letter_ids.h"

namespace vantrel_test {
namespace {

using namespace platform;

constexpr const char* kRole = "SEND_LETTER_QT_CHILD";

size_t letter_colours = 0;
int letter_width = 0, letter_height = 0;

// Runs from the dialog's own modal loop, once the widgets have their places.
void PhotographLetter(HWND dialog, UINT, UINT id, DWORD) {
  KillTimer(dialog, id);
  EXPECT_TRUE(qt_test::save_screenshot(dialog, qt_test::screenshot_dir() + "/vantrel_send_letter.png"));
  letter_colours = qt_test::distinct_colours(dialog);
  EXPECT_EQ(qt_test::unfit_texts(dialog), "");
  int x = 0, y = 0;
  qt_test::widget_geometry(dialog, x, y, letter_width, letter_height);
  PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(NotifierTest, QtChildShowsTheSendLetterDialog) {
  if (!fixtures::ChildRole(kRole)) GTEST_SKIP() << "runs as a program of SendLetterOnQt";
  ASSERT_STREQ(window_backend_name(), "qt");
  std::ofstream(workstation_->c_path("WINDOWS\\vantrel.ini"), std::ios::binary)
      << "[Address list]\r\naddr0=PETROV.AAA\r\naddr1=SIDOROV.AAA\r\n";
  Start();
  auto letter = automation::on(automation::dialog(vantrel::kSendLetterDialog), [&](automation::Dialog& d) {
    d.set_text(vantrel::kLetterSubject, cp1251("Отчет за квартал"));
    SetDlgItemText(d.hwnd(), vantrel::kLetterText,
                   cp1251("Добрый день!\r\nОтчет готов, посылаю его в отдел.\r\n\r\nИванов И.").c_str());
    SetTimer(d.hwnd(), 99, 50, PhotographLetter);
  });
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdSendLetter, 0);
  fixtures::TellParent("letter colours " + std::to_string(letter_colours));
  fixtures::TellParent("letter size " + std::to_string(letter_width) + " " + std::to_string(letter_height));
  fixtures::TellParent("done");
}

TEST(SendLetterOnQt, DialogWithALetter) {
  fixtures::ChildProcess child({"--gtest_filter=NotifierTest.QtChildShowsTheSendLetterDialog"},
                               {{kRole, "1"}, {"VANTREL_TEST_UI", "qt"}, {"QT_QPA_PLATFORM", qt_test::child_platform()}});
  std::vector<std::string> said;
  for (std::string line = child.ReadLine(); !line.empty() && line != "done"; line = child.ReadLine()) said.push_back(line);
  EXPECT_EQ(child.Wait(), 0);
  size_t colours = 0;
  int width = 0, height = 0;
  for (const auto& line : said) {
    if (line.rfind("letter colours ", 0) == 0) colours = std::stoul(line.substr(15));
    if (line.rfind("letter size ", 0) == 0) std::sscanf(line.c_str() + 12, "%d %d", &width, &height);
  }
  EXPECT_GE(colours, 4u);  // face, fields, text, frames
  // 215 x 163 dialog units of "MS Sans Serif" 8: wider than high, a few hundred pixels each way.
  EXPECT_GT(width, height);
  EXPECT_GE(height, 250);
  EXPECT_TRUE(std::filesystem::exists(qt_test::screenshot_dir() + "/vantrel_send_letter.png"));
}

}  // namespace
}  // namespace vantrel_test

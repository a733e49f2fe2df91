// The address dialogs on both backends: the selection dialog 7200 over a small dictionary
// (Cyrillic descriptions, a sub-group, a gateway) and the addressee dialog 7201 in its two
// forms, answered by one script run in a child process per backend. Both runs must give the
// same results; the Qt run saves screenshots (BUILD/screenshots) and checks they hold more
// than a background.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/dictionary_file_bytes.h"
#include "fixtures/post_office.h"
#include "fixtures/qt_test_support.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/module.h"
#include "platform/window.h"
#include "ulmex/addressbook/address_edit_dialogs.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/ulmex.h"

extern char** environ;

namespace {

using namespace platform;
namespace automation = platform::automation;
using ulmex::testing::FileBytes;

bool OnQt() { return std::string(window_backend_name()) == "qt"; }

void Photograph(HWND window, const char* name) {
  if (!OnQt()) return;
  EXPECT_TRUE(qt_test::save_screenshot(window, qt_test::screenshot_dir() + "/" + name)) << name;
  int w = 0, h = 0;
  std::basic_string<uint32_t> px;
  ASSERT_TRUE(qt_test::grab(window, w, h, px)) << name;
  std::vector<uint32_t> colours(px.begin(), px.end());
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  EXPECT_GE(colours.size(), 4u) << name;
  EXPECT_EQ(qt_test::unfit_texts(window), "") << name;
}

std::string Lines(HWND list) {
  std::string all;
  const auto count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string text(static_cast<size_t>(SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.pop_back();
    all += "[" + to_utf8(CodePage::Cp1251, text) + "]";
  }
  return all;
}

// "Отдел кадров" (10): Иванов, "Бухгалтерия" (11: Петрова, Сидоров); gateway "Интернет"
// INET.GW (20) with "Роберт" (30).
std::string MainFile() {
  return FileBytes::Header(30, 4, 6) + FileBytes::MainRecord(cp866("Отдел кадров"), 1, 10, 0, "", "", "") +
         FileBytes::MainRecord(cp866("Бухгалтерия"), 1, 11, 0, "", "", "") +
         FileBytes::MainRecord(cp866("Интернет"), 2, 20, 0, "", "INET", "GW") +
         FileBytes::MainRecord(cp866("Иванов Иван"), 0, 1, 0, "", "IVANOV", "AAA") +
         FileBytes::MainRecord(cp866("Петрова Анна"), 0, 2, 0, "", "PETROVA", "BBB") +
         FileBytes::MainRecord(cp866("Сидоров"), 0, 3, 0, "", "SIDOROV", "AAA") + FileBytes::Link(10, 1) +
         FileBytes::Link(10, 11) + FileBytes::Link(11, 2) + FileBytes::Link(11, 3);
}

std::string RunScript() {
  std::ostringstream out;
  fixtures::WorkstationSpec spec;
  spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}};
  spec.name = "IVANOV";
  spec.password = "SECRET";
  fixtures::Workstation ws(spec);
  fixtures::WriteFile(ws.c_path("LOCALMAIL\\qzmail.dic"), MainFile());
  fixtures::WriteFile(ws.c_path("LOCALMAIL\\@INET.dic"),
                      FileBytes::Header(30, 0, 1) + FileBytes::External(20, 30, "robert@example.org", cp866("Роберт")));
  automation::reset();
  LibraryEntry(LibraryInstance(), "");
  if (EMLGlobalStart(0, nullptr, 1, nullptr) != 1) return "no start";

  // 7201 as the user opens it from the selection dialog: first on an addressee, then on the
  // gateway; each is photographed and cancelled.
  int forms = 0;
  automation::Registration edit = automation::on(automation::dialog(7201), [&](automation::Dialog& d) {
    out << "7201 " << to_utf8(CodePage::Cp1251, window_text(d.hwnd())) << " | "
        << to_utf8(CodePage::Cp1251, d.text(200)) << " | " << to_utf8(CodePage::Cp1251, d.text(135)) << " | "
        << d.text(136) << "|" << d.text(137) << "\n";
    Photograph(d.hwnd(), ++forms == 1 ? "address_7201_addressee.png" : "address_7201_gateway.png");
    d.escape();
  });
  // The dialogs of new entries, each photographed and cancelled: a group's name (7203), an
  // external addressee (7202), and the kind of a new address (7204, a group chosen).
  automation::Registration group = automation::on(automation::dialog(7203), [&](automation::Dialog& d) {
    out << "7203 " << to_utf8(CodePage::Cp1251, window_text(d.hwnd())) << "\n";
    Photograph(d.hwnd(), "address_7203_group.png");
    d.escape();
  });
  automation::Registration external = automation::on(automation::dialog(7202), [&](automation::Dialog& d) {
    out << "7202 " << to_utf8(CodePage::Cp1251, window_text(d.hwnd())) << "\n";
    Photograph(d.hwnd(), "address_7202_external.png");
    d.escape();
  });
  automation::Registration kind = automation::on(automation::dialog(7204), [&](automation::Dialog& d) {
    out << "7204 " << to_utf8(CodePage::Cp1251, window_text(d.hwnd())) << "\n";
    Photograph(d.hwnd(), "address_7204_kind.png");
    d.check(131);
    d.click(1);
  });
  automation::Registration select = automation::on(automation::dialog(7200), [&](automation::Dialog& d) {
    d.double_click_item(201, 1);  // into "Отдел кадров"
    d.select(201, 2);             // "Бухгалтерия" below it: its members
    d.select(200, 0);
    d.double_click_item(200, 0);  // Петрова Анна chosen
    d.select(200, 1);
    out << "path " << Lines(d.item(201)) << "\nmembers " << Lines(d.item(200)) << "\nchosen " << Lines(d.item(202))
        << "\naddress " << d.text(208) << "\n";
    Photograph(d.hwnd(), "address_7200_selection.png");
    d.click(204);                 // the addressee under the cursor
    d.double_click_item(201, 0);  // back to the root
    d.click(203);                 // a new group
    d.select(201, 2);             // the gateway
    d.click(204);
    d.select(200, 0);
    d.click(203);  // a new external addressee of the gateway
    ulmex::OpenNewAddress(d.hwnd(), *ulmex::theDictionary(), nullptr, 1);
    d.click(1);
  });
  EMADDRESSITEMARRAY* chosen = nullptr;
  const int16_t result = EMLSELECTADDRESS(0, nullptr, &chosen, nullptr, 1);
  out << "result " << result << " ";
  for (int i = 0; chosen && i < chosen->count; ++i) out << chosen->items[i]->address << " ";
  out << "\n";
  EMLFREEADDRESSITEMARRAY(chosen);
  ulmex::EndDictionary();
  WEP(WEP_FREE_DLL);
  LibraryEntry(LibraryInstance(), "");
  automation::reset();
  return out.str();
}

// Run only as a child of AddressDialogsOnScreen.SameOnBothBackends.
TEST(AddressDialogsOnScreen, DISABLED_Script) {
  const char* out = std::getenv("ULMEX_SCRIPT_OUT");
  ASSERT_NE(out, nullptr);
  const std::string result = RunScript();
  std::ofstream(out) << window_backend_name() << "\n" << result;
}

std::string RunChild(const std::string& ui, const std::string& out) {
  const qt_test::ScriptRun run = qt_test::run_script_child("AddressDialogsOnScreen.DISABLED_Script", ui, out);
  if (run.status == -1 && run.output.empty()) return "no child";
  return (run.status == 0 ? "" : "child failed\n") + run.output;
}

TEST(AddressDialogsOnScreen, SameOnBothBackends) {
  const std::string dir = ::testing::TempDir() + "/address_dialogs_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string headless = RunChild("headless", dir + "/headless.txt");
  const std::string qt = RunChild("qt", dir + "/qt.txt");
  std::filesystem::remove_all(dir);
  ASSERT_EQ(headless.rfind("headless\n", 0), 0u) << headless;
  ASSERT_EQ(qt.rfind("qt\n", 0), 0u) << qt;
  EXPECT_EQ(headless.substr(9), qt.substr(3));
  const char* expected[] = {
      "path [*][   Отдел кадров][      Бухгалтерия]\n",
      "members [Петрова Анна][Сидоров]\n",
      "chosen [Петрова Анна]\n",
      "address SIDOROV.AAA\n",
      "7201 Адресат |   Адресат   | Сидоров | SIDOROV|AAA\n",
      "7201 Ввод/Редактирование имени Шлюза | Название Шлюза | Интернет | INET   |GW \n",
      "result 1 PETROVA.BBB \n",
      "7203 Ввод  имении  группы\n",
      "7202 Адресат  внешней  почты\n",
      "7204 Новый  адрес\n7203 Ввод  имении  группы\n",
  };
  for (const char* e : expected) EXPECT_NE(headless.find(e), std::string::npos) << e << "\n" << headless;
}

}  // namespace

// The library's own windows on both backends: the debug window, message box 7500, the
// confirmation dialog 7205 and the input box are shown and answered by one script, run in a
// child process per backend (ULMEX_UI=headless, ULMEX_UI=qt offscreen). Both runs must give
// the same results; the Qt run saves a screenshot of each window and checks what only real
// widgets show.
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

#include "fixtures/post_office.h"
#include "fixtures/qt_test_support.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/confirm_dialog.h"
#include "ulmex/diag/debug_log.h"
#include "ulmex/diag/input_box.h"
#include "ulmex/diag/message_box.h"
#include "ulmex/ulmex.h"

extern char** environ;

namespace {

using namespace platform;  // the platform's macros name its types unqualified
namespace automation = platform::automation;

bool on_qt() { return std::string(window_backend_name()) == "qt"; }

// Qt's key codes (the test does not build against Qt).
constexpr int kQtKeyReturn = 0x01000004;
constexpr int kQtKeySpace = 0x20;
constexpr int kQtKeyUnknown = 0x01ffffff;

// Acts through the Qt widgets on the Qt backend, through platform::user headless.
struct User {
  bool qt = on_qt();
  void click(HWND control) { qt ? (void)qt_test::click(control) : (void)user::click(control); }
  void type(const std::string& utf8) {
    if (!qt) {
      user::type_text(cp1251(utf8));
      return;
    }
    for (size_t i = 0; i < utf8.size();) {
      size_t n = 1;
      while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
      const std::string ch = utf8.substr(i, n);
      qt_test::key(ch == " " ? kQtKeySpace : kQtKeyUnknown, 0, ch.c_str());
      i += n;
    }
  }
  void enter() { qt ? (void)qt_test::key(kQtKeyReturn) : (void)user::press_key(VK_RETURN); }
  // An item of the window's menu bar (on Qt, its QMenuBar).
  bool choose_menu(HWND window, UINT id) {
    constexpr int kShownAndEnabled = 3;
    return qt ? (qt_test::menu_bar_item(window, id, true) & kShownAndEnabled) == kShownAndEnabled
              : choose_menu_item(window, id);
  }
};

// Saves a screenshot on the Qt backend and checks the widget shows something besides its
// background: at least `min_colours` distinct colours.
void Screenshot(HWND window, const char* name, size_t min_colours) {
  if (!on_qt()) return;
  EXPECT_TRUE(qt_test::save_screenshot(window, qt_test::screenshot_dir() + "/" + name)) << name;
  int w = 0, h = 0;
  std::basic_string<uint32_t> px;
  ASSERT_TRUE(qt_test::grab(window, w, h, px)) << name;
  std::vector<uint32_t> colours(px.begin(), px.end());
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  EXPECT_GE(colours.size(), min_colours) << name;
  EXPECT_EQ(qt_test::unfit_texts(window), "") << name;
}

// The client program's module, which supplies the input box's "LIST_SEARCH" template.
constexpr HINSTANCE kClientInstance = 0xF123;

ResourceTable ClientResources() {
  DialogTemplate d;
  d.id = "LIST_SEARCH";
  d.style = WS_POPUP | DS_MODALFRAME | DS_SETFONT;  // the box's title strip stands in for a caption
  d.font_name = "MS Sans Serif";
  d.font_size = 8;
  d.cx = 120, d.cy = 50;
  d.controls = {
      {101, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, "", 5, 5, 100, 12},
      // Below the box the library sizes from its prompt: Enter and Escape answer it.
      {1, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK", 5, 60, 40, 14},
      {2, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "Cancel", 60, 60, 40, 14},
  };
  ResourceTable table;
  table.dialogs = {d};
  return table;
}

std::vector<std::string> DebugLines() {
  std::vector<std::string> lines;
  const HWND list = TheDebugLog().list;
  const auto count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string text(static_cast<size_t>(SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.pop_back();
    lines.push_back(to_utf8(CodePage::Cp1251, text));
  }
  return lines;
}

// The script: each window is shown, photographed on Qt and answered as a user would; what
// the library saw is written out, one fact a line.
std::string RunScript() {
  std::ostringstream out;
  User user_;
  fixtures::WorkstationSpec spec;
  spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}};
  spec.name = "IVANOV";
  spec.password = "SECRET";
  spec.ini = {{"Debug", "DebugWindow", "1"}};
  fixtures::Workstation workstation(spec);
  automation::reset();
  LibraryEntry(LibraryInstance(), "");
  if (EMLGlobalStart(0, nullptr, 1, nullptr) != 1) return "no start";

  // The debug window with some lines, then "Очистить" from its menu.
  const HWND debug = TheDebugLog().window;
  out << "debug window " << (debug != 0) << "\n";
  ADDDEBSTR(cp1251("Первая строка журнала").c_str());
  ADDDEBFSTR(cp1251("Писем: %d, ящик %s").c_str(), 3, "IVANOV");
  ADDDEBSTR("A line long enough to need the horizontal scroll bar of the list, and then some more text");
  pump_pending_messages();
  for (const std::string& line : DebugLines()) out << "line " << line << "\n";
  Screenshot(debug, "debug_window.png", 3);
  if (on_qt()) {
    EXPECT_EQ(qt_test::widget_class(TheDebugLog().list), "QListWidget");
  }
  out << "clear " << user_.choose_menu(debug, kDebugCmdClear) << "\n";
  pump_pending_messages();
  out << "lines after clear " << DebugLines().size() << "\n";

  // Message box 7500: question icon, "Да" and "Нет"; the user clicks "Нет".
  automation::Registration box = automation::on(automation::dialog(7500), [&](automation::Dialog& d) {
    out << "box caption " << to_utf8(CodePage::Cp1251, window_text(d.hwnd())) << "\n"
        << "box text " << to_utf8(CodePage::Cp1251, d.text(12)) << "\n";
    for (int id : {1, 14, 2})
      out << "box button " << id << " " << IsWindowVisible(d.item(id)) << " " << to_utf8(CodePage::Cp1251, d.text(id))
          << "\n";
    Screenshot(d.hwnd(), "library_message_box.png", 4);
    user_.click(d.item(2));
  });
  const int box_result =
      ShowMessage(MB_YESNO | MB_ICONQUESTION, cp1251("Почта").c_str(), cp1251("Удалить %d писем из ящика?").c_str(), 3);
  out << "box result " << box_result << "\n";

  // Confirmation 7205: the user clicks "Все".
  automation::Registration confirm = automation::on(automation::dialog(kConfirmDialogId), [&](automation::Dialog& d) {
    out << "confirm caption " << to_utf8(CodePage::Cp1251, window_text(d.hwnd())) << "\n"
        << "confirm text " << to_utf8(CodePage::Cp1251, d.text(100)) << "\n";
    Screenshot(d.hwnd(), "confirm_dialog.png", 4);
    user_.click(d.item(101));
  });
  const int confirm_result =
      AskConfirm(0, nullptr, cp1251("Удалить письмо \"%s\"?").c_str(), cp1251("Отчёт за май").c_str());
  out << "confirm result " << confirm_result << "\n";

  // The input box over a client window: the user types after the text there and presses Enter.
  ResourceTable resources = ClientResources();
  register_module_resources(kClientInstance, &resources);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = kClientInstance;
  wc.lpszClassName = "InputBoxOwner";
  RegisterClass(&wc);
  const HWND owner = CreateWindow("InputBoxOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0,
                                  kClientInstance, nullptr);
  automation::Registration input = automation::on(automation::dialog_named("LIST_SEARCH"), [&](automation::Dialog& d) {
    out << "input focus on edit " << (GetFocus() == d.item(ulmex::kInputBoxEdit)) << "\n";
    Screenshot(d.hwnd(), "input_box.png", 4);
    user_.type(" Петров");
    user_.enter();
  });
  char buffer[32] = "Иванов";
  std::strcpy(buffer, cp1251("Иванов").c_str());
  const int input_result = ulmex::ListSearch(owner, cp1251("Найти адресата").c_str(), buffer, sizeof buffer);
  out << "input result " << input_result << " " << to_utf8(CodePage::Cp1251, buffer) << "\n";
  DestroyWindow(owner);
  UnregisterClass("InputBoxOwner", kClientInstance);
  register_module_resources(kClientInstance, nullptr);

  for (const automation::Record& r : automation::history())
    out << "dialog " << r.info.template_id << " " << r.info.template_name << " answered " << r.answered << "\n";
  WEP(WEP_FREE_DLL);
  LibraryEntry(LibraryInstance(), "");
  automation::reset();
  return out.str();
}

// Run only as a child process of LibraryWindows.SameOnBothBackends, on the backend it names.
TEST(LibraryWindows, DISABLED_Script) {
  const char* out = std::getenv("ULMEX_SCRIPT_OUT");
  ASSERT_NE(out, nullptr);
  const std::string result = RunScript();
  std::ofstream(out) << window_backend_name() << "\n" << result;
}

qt_test::ScriptRun RunChild(const std::string& ui, const std::string& out) {
  return qt_test::run_script_child("LibraryWindows.DISABLED_Script", ui, out);
}

TEST(LibraryWindows, SameOnBothBackends) {
  const std::string dir = ::testing::TempDir() + "/library_windows_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const qt_test::ScriptRun headless = RunChild("headless", dir + "/headless.txt");
  const qt_test::ScriptRun qt = RunChild("qt", dir + "/qt.txt");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(headless.status, 0) << headless.output;
  EXPECT_EQ(qt.status, 0) << qt.output;
  ASSERT_EQ(headless.output.rfind("headless\n", 0), 0u) << headless.output;
  ASSERT_EQ(qt.output.rfind("qt\n", 0), 0u) << qt.output;
  EXPECT_EQ(headless.output.substr(9), qt.output.substr(3));

  // The script reached every window and got the user's answers.
  const char* expected[] = {
      "debug window 1\n",
      "line Первая строка журнала\n",
      "line Писем: 3, ящик IVANOV\n",
      "clear 1\nlines after clear 0\n",
      "box caption Почта\nbox text Удалить 3 писем из ящика?\n",
      "box button 1 1 Да\nbox button 14 0 Нет\nbox button 2 1 Нет\n",
      "box result 7\n",
      "confirm text Удалить письмо \"Отчёт за май\"?\n",
      "confirm result 2\n",
      "input focus on edit 1\n",
      "input result 1 Иванов Петров\n",
  };
  for (const char* e : expected) EXPECT_NE(headless.output.find(e), std::string::npos) << e << "\n" << headless.output;
}

}  // namespace

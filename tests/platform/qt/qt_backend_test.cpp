// The Qt backend offscreen: template controls become the matching widgets and answer as
// headless does (one script on both backends), owner-drawn lines are painted, modal dialogs
// and message boxes run in Qt's event loop, system-menu items arrive as WM_SYSCOMMAND.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/qt_test_support.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/msgbox.h"

// Declared here so that run_child can walk the parent's environment and copy it into the child it
// spawns.
extern char** environ;

namespace {

using namespace platform;

// Control IDs shared by the template, the dialog procedure and the script's output. SameResults
// expects "alt И focus 101" (kEdit) and "focus 103" (kCheck), so renumbering means changing those
// strings too.
enum : int { kEdit = 101, kMemo = 102, kCheck = 103, kRadio1 = 104, kRadio2 = 105, kGroup = 106, kLabelLeft = 107,
             kLabelCentre = 108, kLabelRight = 109, kList = 110, kSorted = 111, kOwner = 112, kCombo = 113, kIcon = 114 };

// WM_COMMAND lines as "command <id> <notification>". run_script clears this, then prints it in
// arrival order, so the order of commands is part of what the two backends must agree on.
std::vector<std::string> g_log;

// Dialog procedure for every dialog built from all_controls(). It returns TRUE for the messages it
// handles and FALSE otherwise, so the layer's default handling still applies.
BOOL all_controls_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      // The same three strings go into each list and the combo, so the selected index of each one
      // can be compared across backends.
      for (const char* s : {"Первая", "Вторая", "Третья"}) {
        SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cp1251_literal(s)));
        SendDlgItemMessage(dlg, kSorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cp1251_literal(s)));
        SendDlgItemMessage(dlg, kOwner, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cp1251_literal(s)));
        SendDlgItemMessage(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cp1251_literal(s)));
      }
      // The first radio starts checked, so the script's click on kRadio2 has to move the check
      // within the group.
      CheckRadioButton(dlg, kRadio1, kRadio2, kRadio1);
      return TRUE;
    case WM_COMMAND:
      // LOWORD is the control ID and HIWORD the notification code. For example, Return on the
      // default button logs "command 1 0" (IDOK, code 0), which SameResults looks for.
      g_log.push_back("command " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)));
      return TRUE;
    case WM_DRAWITEM: {
      // Line 0 red, line 1 blue, the selected line green; the text on top.
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      const COLORREF c = (dis->itemState & ODS_SELECTED) ? RGB(0, 160, 0) : dis->itemID == 0 ? RGB(220, 0, 0) : RGB(0, 0, 220);
      // A brush is made and deleted for each item, so none outlives its paint.
      HBRUSH b = CreateSolidBrush(c);
      FillRect(dis->hDC, &dis->rcItem, b);
      DeleteObject(b);
      char text[64] = {};
      // The owner-drawn list has LBS_HASSTRINGS, so it keeps the added strings and LB_GETTEXT can
      // return them into the 64-byte buffer.
      SendMessage(dis->hwndItem, LB_GETTEXT, dis->itemID, reinterpret_cast<LPARAM>(text));
      SetBkMode(dis->hDC, TRANSPARENT);
      SetTextColor(dis->hDC, RGB(255, 255, 255));
      TextOut(dis->hDC, dis->rcItem.left + 2, dis->rcItem.top + 1, text, static_cast<int>(std::strlen(text)));
      return TRUE;
    }
    default: return FALSE;
  }
}

// Builds template 900 with one control of each kind the widget test maps.
// ModalDialogAndMessageBoxRunInQtsLoop finds this dialog by that ID through
// automation::dialog(900).
DialogSpec all_controls() {
  DialogSpec d;
  d.template_id = 900;
  d.caption = cp1251("Все элементы");
  // WS_VISIBLE lets create_dialog show the dialog without a separate ShowWindow.
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
  d.x = 10;
  d.y = 10;
  // The width of 260 dialog units is used in the widget test's proportion check against the
  // 50-unit buttons.
  d.cx = 260;
  d.cy = 170;
  d.font_size = 8;
  d.font_name = "MS Sans Serif";
  // Every control gets WS_VISIBLE ORed into its style, and its text converted to cp1251.
  auto add = [&](const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy) {
    d.controls.push_back(ControlSpec{cls, cp1251(text), id, static_cast<DWORD>(style | WS_VISIBLE), 0, x, y, cx, cy});
  };
  // The "&И" mnemonic of this label moves the focus to the next control, the edit. Hence "alt И
  // focus 101".
  add("STATIC", "&Имя:", kLabelLeft, SS_LEFT, 6, 8, 30, 8);
  add("EDIT", "", kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 6, 80, 12);
  // The CRLF gives a two-line multiline edit, which should become a QPlainTextEdit rather than a
  // QLineEdit.
  add("EDIT", "Строка 1\r\nСтрока 2", kMemo, ES_MULTILINE | WS_BORDER | WS_TABSTOP, 130, 6, 120, 30);
  add("BUTTON", "Параметры", kGroup, BS_GROUPBOX, 6, 24, 114, 48);
  add("BUTTON", "&Звук", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 12, 34, 60, 10);
  // WS_GROUP starts the radio group. kRadio2 carries no WS_GROUP, so it joins the group, and
  // kList's WS_GROUP ends it.
  add("BUTTON", "Первый", kRadio1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 46, 50, 10);
  add("BUTTON", "Второй", kRadio2, BS_AUTORADIOBUTTON, 64, 46, 50, 10);
  add("STATIC", "По центру", kLabelCentre, SS_CENTER, 130, 40, 56, 8);
  add("STATIC", "Справа", kLabelRight, SS_RIGHT, 190, 40, 60, 8);
  add("LISTBOX", "", kList, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 6, 78, 70, 40);
  add("LISTBOX", "", kSorted, LBS_SORT | LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 82, 78, 70, 40);
  // Owner-drawn: the list's lines are painted by WM_DRAWITEM in all_controls_proc. On Qt it is
  // expected to be a plain QWidget.
  add("LISTBOX", "", kOwner, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 158, 78, 92, 40);
  add("COMBOBOX", "", kCombo, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 130, 54, 120, 60);
  add("STATIC", "#32516", kIcon, SS_ICON, 6, 128, 16, 16);
  // As the default push button, OK gets the script's Return, which logs "command 1 0".
  // all_controls_proc does not end the dialog, so the script goes on.
  add("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 140, 150, 50, 14);
  // Both Alt+о and Escape send IDCANCEL, which gives the two consecutive "command 2 0" lines
  // SameResults expects.
  add("BUTTON", "&Отмена", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 200, 150, 50, 14);
  return d;
}

// Qt's key codes and modifiers (the tests do not build against Qt).
namespace Qt {
// These values must equal Qt's own. The modifiers are ORed into the second argument of
// qt_test::key.
enum : int { Key_Space = 0x20, Key_Tab = 0x01000001, Key_Backtab = 0x01000002, Key_Backspace = 0x01000003,
             Key_Return = 0x01000004, Key_Escape = 0x01000000, Key_unknown = 0x01ffffff, ShiftModifier = 0x02000000,
             AltModifier = 0x08000000 };
}

// The backend is chosen by ULMEX_UI, which qt_test_support sets to "qt" unless the environment
// already names one.
bool on_qt() { return std::string(window_backend_name()) == "qt"; }

// ---- One script, both backends --------------------------------------------------------

// Acts through the Qt widgets on the Qt backend, through platform::user headless.
struct Driver {
  bool qt = on_qt();
  // Both branches are cast to void so the conditional expression has one type. Whether the click
  // succeeded is not checked.
  void click(HWND h) { qt ? (void)qt_test::click(h) : (void)user::click(h); }
  void click_item(HWND h, int i, bool twice = false) {
    if (qt) qt_test::click_item(h, i, twice);
    else if (twice) user::double_click_item(h, i);
    else user::click_item(h, i);
  }
  // Headless types the whole text at once in cp1251. Qt gets one key event per UTF-8 character.
  void type(const std::string& utf8) {
    if (!qt) {
      user::type_text(cp1251(utf8));
      return;
    }
    for (size_t i = 0; i < utf8.size();) {
      size_t n = 1;
      while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
      const std::string ch = utf8.substr(i, n);
      // The space is sent as Key_Space. Every other character is sent as Key_unknown carrying its
      // text.
      qt_test::key(ch == " " ? Qt::Key_Space : Qt::Key_unknown, 0, ch.c_str());
      i += n;
    }
  }
  // Callers pass both the Qt key code and the virtual key, and each backend uses its own.
  void key(int qt_key, UINT vk, bool shift = false) {
    if (qt) qt_test::key(qt_key, shift ? Qt::ShiftModifier : 0);
    else user::press_key(vk, shift);
  }
  // Alt with one letter (UTF-8).
  void alt(const std::string& letter) {
    if (qt) qt_test::key(Qt::Key_unknown, Qt::AltModifier, letter.c_str());
    else user::press_alt_key(cp1251(letter)[0]);
  }
};

// Runs the same steps on either backend and returns a text report. SameResults compares the two
// reports line for line, so the order of steps and outputs must not depend on the backend.
std::string run_script() {
  g_log.clear();
  HWND dlg = create_dialog(0, all_controls(), 0, all_controls_proc);
  // The marker contains none of the substrings SameResults looks for, so a missing dialog fails
  // those checks.
  if (!dlg) return "no dialog";
  // Lets the backend create and show the controls before the script drives them.
  pump_pending_messages();
  Driver d;
  std::ostringstream out;
  d.click(GetDlgItem(dlg, kEdit));
  d.type("Иван Петров");
  // Backspace removes the last letter typed, leaving "Иван Петро", which SameResults checks for.
  d.key(Qt::Key_Backspace, VK_BACK);
  d.click(GetDlgItem(dlg, kCheck));
  d.click(GetDlgItem(dlg, kRadio2));
  d.click_item(GetDlgItem(dlg, kList), 1);
  d.click_item(GetDlgItem(dlg, kList), 2, true);
  d.click_item(GetDlgItem(dlg, kSorted), 0);
  d.click_item(GetDlgItem(dlg, kOwner), 2);
  d.click_item(GetDlgItem(dlg, kCombo), 1);
  d.key(Qt::Key_Tab, VK_TAB);
  // The focus after Tab is kept for the report. Shift+Tab then moves it back before Return is
  // pressed.
  const int focus_after_tab = GetDlgCtrlID(GetFocus());
  d.key(Qt::Key_Backtab, VK_TAB, true);
  d.key(Qt::Key_Return, VK_RETURN);
  pump_pending_messages();
  // Mnemonics: a label's gives the focus to the edit after it, a check box's clicks it (also
  // without Alt once the focus is on a button), a push button's sends its command; Escape
  // sends IDCANCEL.
  d.alt("и");
  out << "alt И focus " << GetDlgCtrlID(GetFocus()) << "\n";
  // The check box starts unchecked and the earlier click checked it. Alt+З clicks it again, giving
  // "check 0", and the plain "з" with the focus on the button clicks it back to 1.
  d.alt("З");
  out << "alt З focus " << GetDlgCtrlID(GetFocus()) << " check " << IsDlgButtonChecked(dlg, kCheck) << "\n";
  d.type("з");
  out << "з check " << IsDlgButtonChecked(dlg, kCheck) << "\n";
  d.alt("о");
  d.key(Qt::Key_Escape, VK_ESCAPE);
  pump_pending_messages();
  char edit[64] = {};
  GetDlgItemText(dlg, kEdit, edit, sizeof edit);
  char combo[64] = {};
  GetDlgItemText(dlg, kCombo, combo, sizeof combo);
  for (const auto& line : g_log) out << line << "\n";
  // Texts are converted back from cp1251 to UTF-8, so the report compares as UTF-8 on both
  // backends.
  out << "edit " << to_utf8(CodePage::Cp1251, edit) << "\n"
      << "check " << IsDlgButtonChecked(dlg, kCheck) << " radios " << IsDlgButtonChecked(dlg, kRadio1)
      << IsDlgButtonChecked(dlg, kRadio2) << "\n"
      << "list " << SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0) << " sorted "
      << SendDlgItemMessage(dlg, kSorted, LB_GETCURSEL, 0, 0) << " owner "
      << SendDlgItemMessage(dlg, kOwner, LB_GETCURSEL, 0, 0) << "\n"
      << "combo " << SendDlgItemMessage(dlg, kCombo, CB_GETCURSEL, 0, 0) << " " << to_utf8(CodePage::Cp1251, combo) << "\n"
      << "focus " << focus_after_tab << " then " << GetDlgCtrlID(GetFocus()) << "\n";
  DestroyWindow(dlg);
  return out.str();
}

// Run only as a child process of CrossBackend.SameResults, with the backend it names.
TEST(CrossBackend, DISABLED_Script) {
  // run_child sets this variable. Run any other way, the test fails here instead of writing
  // nowhere.
  const char* out = std::getenv("ULMEX_SCRIPT_OUT");
  ASSERT_NE(out, nullptr);
  // The backend's name goes on the first line, so the parent can check that the child really ran
  // on the backend it asked for.
  std::ofstream(out) << window_backend_name() << "\n" << run_script();
}

// Re-runs this test program with only DISABLED_Script selected. The child inherits the current
// environment except that ULMEX_UI and ULMEX_SCRIPT_OUT are replaced. It returns what the child
// wrote, which is empty if no file appeared.
std::string run_child(const std::string& ui, const std::string& out) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ULMEX_UI=", 9) != 0 && std::strncmp(*e, "ULMEX_SCRIPT_OUT=", 17) != 0) env_strings.push_back(*e);
  env_strings.push_back("ULMEX_UI=" + ui);
  env_strings.push_back("ULMEX_SCRIPT_OUT=" + out);
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  // posix_spawn needs the environment array ended by a null pointer.
  env.push_back(nullptr);
  std::string filter = "--gtest_filter=CrossBackend.DISABLED_Script", disabled = "--gtest_also_run_disabled_tests";
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  pid_t pid = 0;
  // The marker cannot pass the starts-with checks in SameResults.
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0) return "spawn failed";
  int status = 0;
  // The wait status is not examined. A failing child shows up only through what it wrote.
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CrossBackend, SameResults) {
  // The directory is named by process ID, so test programs running side by side do not share
  // output files.
  const std::string dir = ::testing::TempDir() + "/script_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string headless = run_child("headless", dir + "/script_headless.txt");
  const std::string qt = run_child("qt", dir + "/script_qt.txt");
  // rfind with position 0 is a starts-with test.
  ASSERT_EQ(headless.rfind("headless\n", 0), 0u) << headless;
  ASSERT_EQ(qt.rfind("qt\n", 0), 0u) << qt;
  // The offsets skip the header lines: "headless\n" is 9 characters and "qt\n" is 3.
  EXPECT_EQ(headless.substr(9), qt.substr(3));
  // The script did reach the controls.
  EXPECT_NE(headless.find("edit Иван Петро\n"), std::string::npos) << headless;
  EXPECT_NE(headless.find("command 1 0"), std::string::npos) << headless;
  EXPECT_NE(headless.find("alt И focus 101\nalt З focus 103 check 0\nз check 1\n"), std::string::npos) << headless;
  EXPECT_NE(headless.find("command 2 0\ncommand 2 0\n"), std::string::npos) << headless;
}

// ---- The widgets ----------------------------------------------------------------------

TEST(QtBackend, TemplateControlsBecomeTheirWidgetsAndAScreenshot) {
  // Relies on qt_test_support having set ULMEX_UI to "qt" before the layer chose its backend.
  ASSERT_TRUE(on_qt());
  HWND dlg = create_dialog(0, all_controls(), 0, all_controls_proc);
  ASSERT_NE(dlg, 0u);
  pump_pending_messages();
  // Expected Qt class for each control. The owner-drawn list is a plain QWidget because the dialog
  // procedure draws it.
  const std::pair<int, const char*> expected[] = {
      {kEdit, "QLineEdit"},      {kMemo, "QPlainTextEdit"}, {kCheck, "QCheckBox"},    {kRadio1, "QRadioButton"},
      {kGroup, "QGroupBox"},     {kLabelLeft, "QLabel"},    {kLabelRight, "QLabel"},  {kList, "QListWidget"},
      {kSorted, "QListWidget"},  {kCombo, "QComboBox"},     {kIcon, "QLabel"},        {IDOK, "QPushButton"},
      {kOwner, "QWidget"}};
  for (const auto& [id, cls] : expected) EXPECT_EQ(qt_test::widget_class(GetDlgItem(dlg, id)), cls) << "control " << id;
  EXPECT_EQ(qt_test::widget_class(dlg), "QWidget");  // a window drawing itself

  // Dialog units follow the real font: both buttons (50 units wide) get one width, and the
  // dialog keeps the template's proportions.
  int x, y, w1, h1, w2, h2, dw, dh;
  // x and y are overwritten on each call; only the widths and heights are compared.
  ASSERT_TRUE(qt_test::widget_geometry(GetDlgItem(dlg, IDOK), x, y, w1, h1));
  ASSERT_TRUE(qt_test::widget_geometry(GetDlgItem(dlg, IDCANCEL), x, y, w2, h2));
  ASSERT_TRUE(qt_test::widget_geometry(dlg, x, y, dw, dh));
  EXPECT_EQ(w1, w2);
  // Both values are in pixels. 260/50 = 5.2, and the tolerance of 0.2 allows for rounding of
  // dialog units.
  EXPECT_NEAR(static_cast<double>(dw) / w1, 260.0 / 50.0, 0.2);

  // State shows: the check box checked through the layer is checked in Qt.
  CheckDlgButton(dlg, kCheck, BST_CHECKED);
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  SendDlgItemMessage(dlg, kList, LB_SETCURSEL, 1, 0);
  pump_pending_messages();
  // After EnableWindow(FALSE) the Cancel widget's state must have bit 4 clear, while OK must keep
  // both bits of 5 (1 and 4) set.
  EXPECT_EQ(qt_test::widget_state(GetDlgItem(dlg, IDCANCEL)) & 4, 0);
  EXPECT_EQ(qt_test::widget_state(GetDlgItem(dlg, IDOK)) & 5, 5);

  // The screenshot only has to save. Its contents are not checked.
  const std::string path = qt_test::screenshot_dir() + "/all_controls_dialog.png";
  EXPECT_TRUE(qt_test::save_screenshot(dlg, path));
  DestroyWindow(dlg);
  pump_pending_messages();
  // Once destroyed and pumped, the handle maps to no widget, and widget_class answers "".
  EXPECT_EQ(qt_test::widget_class(dlg), "");
}

TEST(QtBackend, OwnerDrawnListPaintsItsLines) {
  HWND dlg = create_dialog(0, all_controls(), 0, all_controls_proc);
  HWND owner = GetDlgItem(dlg, kOwner);
  SendMessage(owner, LB_SETCURSEL, 1, 0);
  pump_pending_messages();
  int w = 0, h = 0;
  std::basic_string<uint32_t> px;
  ASSERT_TRUE(qt_test::grab(owner, w, h, px));
  RECT line0{}, line1{};
  SendMessage(owner, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&line0));
  SendMessage(owner, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&line1));
  int x, y, ww, hh;
  qt_test::widget_geometry(owner, x, y, ww, hh);
  RECT client{};
  GetClientRect(owner, &client);
  // Pixel rows per layer unit, taken from the widget's height over the client height. For example,
  // a widget 80 pixels high with client.bottom 40 gives sy 2, so layer y 5 reads pixel row 10.
  const double sy = static_cast<double>(hh) / client.bottom;
  // The grabbed picture is row-major, w pixels per row.
  auto pixel_at = [&](int px_x, int layer_y) { return px[static_cast<size_t>(layer_y * sy) * w + px_x]; };
  // Three pixels from the right edge lies inside the fill, well away from the text drawn from left
  // + 2.
  EXPECT_EQ(pixel_at(w - 3, (line0.top + line0.bottom) / 2), 0xDC0000u);  // red
  EXPECT_EQ(pixel_at(w - 3, (line1.top + line1.bottom) / 2), 0x00A000u);  // selected: green
  // The text is drawn with real glyphs: white pixels inside line 0.
  bool white = false;
  for (int yy = static_cast<int>(line0.top * sy); yy < static_cast<int>(line0.bottom * sy); ++yy)
    for (int xx = 0; xx < w / 2; ++xx) white |= px[static_cast<size_t>(yy) * w + xx] == 0xFFFFFFu;
  EXPECT_TRUE(white);
  DestroyWindow(dlg);
}

// ---- Modal dialogs, message boxes, menus, timers --------------------------------------

TEST(QtBackend, ModalDialogAndMessageBoxRunInQtsLoop) {
  // Clears automation handlers, both before the test and at its end.
  automation::reset();
  std::string box_widget;
  auto reg = automation::on(automation::message_box(cp1251("Удалить")), [&](automation::Dialog& d) {
    box_widget = qt_test::widget_class(d.hwnd());
    qt_test::save_screenshot(d.hwnd(), qt_test::screenshot_dir() + "/message_box.png");
    // The focus starts on "Yes". Moving right and pressing Enter answers "No", so MessageBox
    // returns IDNO.
    d.key(VK_RIGHT);  // the focus moves to "No"
    d.enter();
  });
  EXPECT_EQ(MessageBox(0, cp1251_literal("Удалить письмо?"), cp1251_literal("Почта"), MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(box_widget, "QMessageBox");

  auto reg2 = automation::on(automation::dialog(900), [](automation::Dialog& d) {
    d.set_text(kEdit, cp1251("abc"));
    // Clicks the Qt button itself, so the command comes from Qt's click rather than from the
    // layer.
    qt_test::click(d.item(IDOK));  // the Qt button's click
  });
  EXPECT_EQ(dialog_box(0, all_controls(), 0, [](HWND dlg, UINT m, WPARAM wp, LPARAM lp) -> BOOL {
              // Only IDOK ends the dialog, with 77. Everything else goes to the shared procedure.
              if (m == WM_COMMAND && LOWORD(wp) == IDOK) return EndDialog(dlg, 77);
              return all_controls_proc(dlg, m, wp, lp);
            }),
            77);
  automation::reset();
}

std::vector<WPARAM> g_syscommands;
std::vector<std::pair<WPARAM, LPARAM>> g_commands;
int g_timers = 0;
LRESULT frame_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) g_commands.emplace_back(wp, lp);
  // Only system command 128, the appended item's ID, is recorded and stops here. Other system
  // commands reach DefWindowProc.
  if (m == WM_SYSCOMMAND && wp == 128) {
    g_syscommands.push_back(wp);
    return 0;
  }
  // Timers are counted and still passed on to DefWindowProc.
  if (m == WM_TIMER) ++g_timers;
  return DefWindowProc(h, m, wp, lp);
}

HWND make_frame() {
  // The class is registered once per process. The flag stops later tests from registering it
  // again.
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = "QtTestFrame";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindow("QtTestFrame", "Frame", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 20, 20, 300, 120, 0, 0,
                      0, nullptr);
}

TEST(QtBackend, AppendedSystemMenuItemsArriveAsSysCommand) {
  HWND frame = make_frame();
  // FALSE asks for the window's own system menu, so the items appended below show in that window.
  HMENU sys = GetSystemMenu(frame, FALSE);
  AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
  AppendMenu(sys, MF_STRING, 128, cp1251_literal("Создать и отправить письмо"));
  pump_pending_messages();
  g_syscommands.clear();
  // The item chosen through Qt has to arrive at frame_proc as WM_SYSCOMMAND with ID 128.
  EXPECT_TRUE(qt_test::choose_system_menu_item(frame, 128));
  EXPECT_EQ(g_syscommands, std::vector<WPARAM>{128});
  EXPECT_FALSE(qt_test::choose_system_menu_item(frame, SC_MOVE));  // not offered here
  DestroyWindow(frame);
}

// The check of clipped text names each text that outgrows its control and none that fits:
// widgets' texts, and text a window draws beyond the box it measured.
BOOL cramped_proc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  // Only painting is handled. The text drawn at (4, 4) fits the 200-unit dialog and must not be
  // reported.
  if (msg != WM_PAINT) return FALSE;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  const char* text = cp1251_literal("Нарисовано целиком");
  TextOut(dc, 4, 4, text, static_cast<int>(std::strlen(text)));
  EndPaint(dlg, &ps);
  return TRUE;
}

TEST(QtBackend, ClippedTextsAreNamedAndFittingOnesAreNot) {
  DialogSpec d;
  d.template_id = 901;
  d.caption = cp1251("Тесно");
  d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME;
  d.cx = 200;
  d.cy = 100;
  d.font_size = 8;
  d.font_name = "MS Sans Serif";
  auto add = [&](const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy) {
    // All controls share the ID -1, since the report names controls by their text.
    d.controls.push_back(ControlSpec{cls, cp1251(text), -1, static_cast<DWORD>(style | WS_VISIBLE), 0, x, y, cx, cy});
  };
  // Controls at x = 4 are 20 units wide, too narrow for their texts. Those at x = 100 are 50 units
  // wide, enough for "Да" and "Имя".
  add("BUTTON", "Отправить сейчас же", BS_PUSHBUTTON, 4, 30, 20, 14);
  add("BUTTON", "Проверять почту", BS_AUTOCHECKBOX, 4, 50, 20, 10);
  // A word without spaces cannot be wrapped onto a second line to fit.
  add("STATIC", "Адресатбезпробелов", SS_LEFT, 4, 64, 20, 8);
  add("BUTTON", "Да", BS_PUSHBUTTON, 100, 30, 50, 14);
  add("STATIC", "Имя", SS_LEFT, 100, 50, 50, 8);
  HWND dlg = create_dialog(0, d, 0, cramped_proc);
  ASSERT_NE(dlg, 0u);
  pump_pending_messages();
  // The report has one line per text, each starting with the text and a colon, which is what the
  // searches below match.
  const std::string report = qt_test::unfit_texts(dlg);
  for (const char* clipped : {"Отправить сейчас же:", "Проверять почту:", "Адресатбезпробелов:"})
    EXPECT_NE(report.find(clipped), std::string::npos) << clipped << "\n" << report;
  for (const char* fits : {"Да:", "Имя:", "Нарисовано целиком:"})
    EXPECT_EQ(report.find(fits), std::string::npos) << fits << "\n" << report;
  DestroyWindow(dlg);
}

// A window's menu: a pop-up with a checked and a greyed item, and a command on the bar itself.
TEST(QtBackend, MenuBarShowsTheLayersMenuAndSendsItsCommands) {
  HWND frame = make_frame();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, cp1251_literal("&Сохранить"));
  AppendMenu(file, MF_STRING | MF_CHECKED, 102, cp1251_literal("&Протокол"));
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING | MF_GRAYED, 103, cp1251_literal("&Очистить"));
  HMENU bar = CreateMenu();
  // For MF_POPUP the pop-up's handle is passed in the place of an item ID.
  AppendMenu(bar, MF_POPUP, static_cast<UINT_PTR>(file), cp1251_literal("&Файл"));
  AppendMenu(bar, MF_STRING, 104, cp1251_literal("&Скрыть"));
  ASSERT_TRUE(SetMenu(frame, bar));
  // A child at (0, 0) of the client area shows where the client area starts relative to the bar.
  HWND child = CreateWindow("STATIC", "x", WS_CHILD | WS_VISIBLE, 0, 0, 40, 10, frame, 0, 0, nullptr);
  pump_pending_messages();

  // Flags as returned by menu_bar_item: 1 shown, 2 enabled, 4 checked. The result is -1 when there
  // is no such item.
  constexpr int kShown = 1, kEnabled = 2, kChecked = 4;
  EXPECT_EQ(qt_test::menu_bar_item(frame, 101), kShown | kEnabled);
  EXPECT_EQ(qt_test::menu_bar_item(frame, 102), kShown | kEnabled | kChecked);
  EXPECT_EQ(qt_test::menu_bar_item(frame, 103), kShown);
  EXPECT_EQ(qt_test::menu_bar_item(frame, 104), kShown | kEnabled);
  // A change made through the pop-up's own handle shows on the bar.
  CheckMenuItem(file, 102, MF_BYCOMMAND | MF_UNCHECKED);
  EnableMenuItem(file, 103, MF_BYCOMMAND | MF_ENABLED);
  EXPECT_EQ(qt_test::menu_bar_item(frame, 102), kShown | kEnabled);
  EXPECT_EQ(qt_test::menu_bar_item(frame, 103), kShown | kEnabled);

  // The client area starts below the bar: its children and drawing do not lie under it.
  int bx = 0, by = 0, bw = 0, bh = 0, cx = 0, cy = 0, cw = 0, ch = 0;
  ASSERT_TRUE(qt_test::widget_geometry(frame, bx, by, bw, bh));
  ASSERT_TRUE(qt_test::widget_geometry(child, cx, cy, cw, ch));
  EXPECT_GT(cy, 10);

  // Chosen on the QMenuBar, an item arrives as the layer's own choice of it sends it.
  g_commands.clear();
  // Choosing items through the layer records the reference WM_COMMAND messages.
  choose_menu_item(frame, 101);
  choose_menu_item(frame, 104);
  pump_pending_messages();
  const auto from_layer = g_commands;
  g_commands.clear();
  // Greyed again, item 103 must send nothing when clicked on the bar.
  EnableMenuItem(file, 103, MF_BYCOMMAND | MF_GRAYED);
  EXPECT_EQ(qt_test::menu_bar_item(frame, 103, true), kShown);  // greyed: nothing sent
  qt_test::menu_bar_item(frame, 101, true);
  qt_test::menu_bar_item(frame, 104, true);
  pump_pending_messages();
  EXPECT_EQ(g_commands, from_layer);
  // Exactly two commands arrive, which shows the greyed item sent nothing.
  ASSERT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(g_commands[0].first, 101u);

  SetMenu(frame, 0);
  DestroyMenu(bar);
  // With the menu removed, the bar no longer knows item 101.
  EXPECT_EQ(qt_test::menu_bar_item(frame, 101), -1);
  ASSERT_TRUE(qt_test::widget_geometry(child, cx, cy, cw, ch));
  EXPECT_EQ(cy, 0);  // the bar's room is given back
  DestroyWindow(frame);
}

TEST(QtBackend, MinimiseRestoreAndTimersInQtsLoop) {
  HWND frame = make_frame();
  pump_pending_messages();
  ShowWindow(frame, SW_MINIMIZE);
  pump_pending_messages();
  // Minimising must set bit 2 of the widget state.
  EXPECT_EQ(qt_test::widget_state(frame) & 2, 2);
  ShowWindow(frame, SW_RESTORE);
  pump_pending_messages();
  // Restoring must leave bit 1 set and clear bit 2.
  EXPECT_EQ(qt_test::widget_state(frame) & 3, 1);

  g_timers = 0;
  // Timer 1 fires every 5 ms. With no callback, its WM_TIMER goes to frame_proc.
  SetTimer(frame, 1, 5, nullptr);
  MSG msg;
  while (g_timers < 2 && GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
  KillTimer(frame, 1);
  // The timer is killed before any third message is dispatched, so the count is exactly 2.
  EXPECT_EQ(g_timers, 2);
  DestroyWindow(frame);
}

}  // namespace

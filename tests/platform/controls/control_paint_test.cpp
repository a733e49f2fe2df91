/*
 * Tests that dialog controls paint through the recorded GDI. Each control's drawing_record lists
 * its calls (text, frames, fills, icons, focus rectangles), and the tests filter these by
 * operation to check layout, state, colours and font. Each dialog is built over probe_proc, which
 * records WM_CTLCOLOR and owner-draw requests in the Probe that g_probe points to and answers
 * them. SetUp points g_probe at the fixture's probe and registers the icon table before any dialog
 * opens, and TearDown undoes both. Most checks follow pump_pending_messages, so that pending
 * painting has already run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/resources.h"

namespace {

using namespace platform;
using Op = DrawCall::Op;

constexpr HINSTANCE kModule = 0x5A01;
// One icon, number 77, of 4 by 3 pixels built from rows of '.' (transparent) and '#' (blue); the
// icon test expects the static to take this size.
const ResourceTable kTable = [] {
  ResourceTable t;
  t.icons.push_back(ImageResource{77, {{'.', kTransparentPixel}, {'#', RGB(0, 0, 255)}}, {"##..", "#..#", "..##"}});
  return t;
}();

// What the dialog procedure saw and how it answers WM_CTLCOLOR.
struct Probe {
  std::vector<std::pair<HWND, UINT>> ctlcolor;  // control, CTLCOLOR_* type
  HBRUSH static_brush = 0;                      // answered for statics when set
  std::vector<DRAWITEMSTRUCT> drawitems;
};
// probe_proc is a plain function, so it reaches the current fixture's Probe through this pointer,
// which SetUp sets.
Probe* g_probe = nullptr;

BOOL probe_proc(HWND, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: return FALSE;
    // lp carries the control's handle in its low word and the CTLCOLOR_* type in its high word.
    // For statics, once a brush is set, the procedure puts colours on the control's DC passed in
    // wp and returns the brush. Otherwise FALSE leaves the control its default colours.
    case WM_CTLCOLOR:
      g_probe->ctlcolor.emplace_back(static_cast<HWND>(LOWORD(lp)), HIWORD(lp));
      if (HIWORD(lp) == CTLCOLOR_STATIC && g_probe->static_brush) {
        SetTextColor(static_cast<HDC>(wp), RGB(200, 0, 0));
        SetBkColor(static_cast<HDC>(wp), RGB(1, 2, 3));
        return static_cast<BOOL>(g_probe->static_brush);
      }
      return FALSE;
    // Every owner-drawn item is made 20 pixels high, which the owner-draw test relies on for item
    // rectangles.
    case WM_MEASUREITEM: reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 20; return TRUE;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      g_probe->drawitems.push_back(*dis);
      // Draws as a program does: into the context it was given.
      FillRect(dis->hDC, &dis->rcItem, GetStockObject(LTGRAY_BRUSH));
      // The text goes one pixel in from the item's corner, so item 1, whose top is 20, draws its
      // text at 21.
      std::string text = "item " + std::to_string(dis->itemID);
      TextOut(dis->hDC, dis->rcItem.left + 1, dis->rcItem.top + 1, text.c_str(), static_cast<int>(text.size()));
      return TRUE;
    }
    default: return FALSE;
  }
}

// Dialog units of the font dialogs: x * 6 / 4, y * 13 / 8 pixels.
DialogSpec every_kind() {
  // The statics are 60 dialog units wide, which is 90 pixels; the icon static is 20 by 20 units
  // until it takes its icon's size.
  DialogSpec d;
  d.caption = "paint";
  d.cx = 260;
  d.cy = 200;
  d.font_size = 8;
  d.font_name = "MS Sans Serif";
  d.style |= WS_VISIBLE;
  d.controls = {
      {"STATIC", "Left", 11, WS_VISIBLE | SS_LEFT, 0, 0, 0, 60, 10},
      {"STATIC", "Mid", 12, WS_VISIBLE | SS_CENTER, 0, 0, 10, 60, 10},
      {"STATIC", "Right", 13, WS_VISIBLE | SS_RIGHT, 0, 0, 20, 60, 10},
      {"STATIC", "#77", 14, WS_VISIBLE | SS_ICON, 0, 70, 0, 20, 20},
      {"BUTTON", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 40, 40, 14},
      {"BUTTON", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 50, 40, 40, 14},
      {"BUTTON", "Check", 5, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 100, 40, 50, 10},
      {"BUTTON", "Radio", 6, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 160, 40, 50, 10},
      {"BUTTON", "Group", 7, WS_VISIBLE | BS_GROUPBOX, 0, 0, 60, 100, 40},
      {"EDIT", "secret", 20, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_PASSWORD, 0, 0, 110, 60, 12},
      {"EDIT", "", 21, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 70, 110, 40, 12},
      {"LISTBOX", "", 30, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 0, 130, 60, 40},
      {"LISTBOX", "", 31, WS_VISIBLE | WS_TABSTOP | LBS_OWNERDRAWFIXED, 0, 70, 130, 60, 40},
      {"COMBOBOX", "", 40, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 140, 130, 60, 50},
  };
  return d;
}

// open() builds every_kind() for module kModule, so that the "#77" static finds the registered
// icon.
class ControlPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    g_probe = &probe;
    register_module_resources(kModule, &kTable);
  }
  // The dialog may already be gone (the font test destroys it), hence the IsWindow check; the
  // static brush is deleted only after the dialog that painted with it.
  void TearDown() override {
    if (IsWindow(dlg)) DestroyWindow(dlg);
    register_module_resources(kModule, nullptr);
    if (probe.static_brush) DeleteObject(probe.static_brush);
  }
  void open() {
    dlg = create_dialog(kModule, every_kind(), 0, probe_proc);
    ASSERT_NE(dlg, 0u);
  }
  HWND item(int id) const { return GetDlgItem(dlg, id); }
  LRESULT send(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendDlgItemMessage(dlg, id, msg, wp, lp); }
  // Keeps the control's recorded calls of one operation, in the order they were recorded.
  static std::vector<DrawCall> calls(HWND hwnd, Op op) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : drawing_record(hwnd))
      if (c.op == op) out.push_back(c);
    return out;
  }
  // When no call drew the text, the failure is added and an empty DrawCall is returned, so the
  // test goes on and reports every missing text.
  static DrawCall text_call(HWND hwnd, const std::string& text) {
    for (const DrawCall& c : calls(hwnd, Op::Text))
      if (c.text == text) return c;
    ADD_FAILURE() << "\"" << text << "\" not drawn";
    return DrawCall{};
  }
  static RECT client(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
  }
  Probe probe;
  HWND dlg = 0;
};

TEST_F(ControlPaint, EveryKindOfControlDrawsItsStateThroughTheGdi) {
  open();
  for (const char* s : {"zero", "one", "two", "three", "four", "five"})
    send(30, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  send(30, LB_SETTOPINDEX, 1);
  send(30, LB_SETCURSEL, 2);
  send(40, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("chosen"));
  send(40, CB_SETCURSEL, 0);
  send(5, BM_SETCHECK, BST_CHECKED);
  SetDlgItemText(dlg, 21, "a text longer than the edit shows");
  // Position 40 lies past the 33-character text.
  send(21, EM_SETSEL, 40, 40);  // the caret at the end scrolls the view
  pump_pending_messages();

  // Static text: left, centred and right within the control (90 px wide, 6 px characters).
  EXPECT_EQ(text_call(item(11), "Left").rect.left, 0);
  // "Mid" is 3 characters of 6 pixels centred in 90: (90 - 18) / 2 = 36.
  EXPECT_EQ(text_call(item(12), "Mid").rect.left, (90 - 3 * 6) / 2);
  EXPECT_EQ(text_call(item(13), "Right").rect.right, client(item(13)).right);

  // The default button's frame is one pixel thicker than a plain button's.
  const auto ok_frames = calls(item(IDOK), Op::FrameRect), cancel_frames = calls(item(IDCANCEL), Op::FrameRect);
  // The default button draws two frames, the second inset by one pixel; a plain button draws one.
  ASSERT_EQ(ok_frames.size(), 2u);
  EXPECT_EQ(cancel_frames.size(), 1u);
  EXPECT_EQ(ok_frames[1].rect.left, ok_frames[0].rect.left + 1);
  EXPECT_EQ(ok_frames[1].rect.bottom, ok_frames[0].rect.bottom - 1);
  const DrawCall ok_text = text_call(item(IDOK), "OK");
  const RECT ok_client = client(item(IDOK));
  // A centred text leaves equal gaps on both sides, so its left plus its right equals the client
  // width.
  EXPECT_EQ(ok_text.rect.left + ok_text.rect.right, ok_client.right);  // centred
  EXPECT_EQ(ok_text.color, GetSysColor(COLOR_BTNTEXT));

  // The check box shows its cross; the radio button, unchecked, no mark.
  EXPECT_EQ(calls(item(5), Op::Line).size(), 2u);
  EXPECT_GT(text_call(item(5), "Check").rect.left, 12);
  text_call(item(6), "Radio");
  text_call(item(7), "Group");

  // Edits: the password masked, the scrolled edit from its first visible character on.
  EXPECT_EQ(drawn_texts(item(20)), std::vector<std::string>{"******"});
  // For this single-line edit the first visible "line" is the index of the first character shown.
  // It must be past 0 once the caret has scrolled to the end, and the drawn text must start at
  // that index.
  const auto first = static_cast<size_t>(send(21, EM_GETFIRSTVISIBLELINE));
  ASSERT_GT(first, 0u);
  const auto shown = drawn_texts(item(21));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::string("a text longer than the edit shows").substr(first, shown[0].size()));

  // The list from its top index; the selected line in the highlight colours.
  const auto lines = calls(item(30), Op::Text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "one");
  EXPECT_EQ(lines[0].color, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(lines[1].text, "two");
  EXPECT_EQ(lines[1].color, GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(lines[1].back, GetSysColor(COLOR_HIGHLIGHT));
  RECT selected{};
  send(30, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&selected));
  const auto fills = calls(item(30), Op::FillRect);
  EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](const DrawCall& c) {
    return EqualRect(&c.rect, &selected) && c.color == GetSysColor(COLOR_HIGHLIGHT);
  }));
  EXPECT_TRUE(calls(item(30), Op::FocusRect).empty());  // the list has no focus
  text_call(item(40), "chosen");

  // Every text is drawn with the dialog's font.
  const auto font = static_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
  ASSERT_NE(font, 0u);
  // Every text call of each listed control must carry the dialog's font as its object.
  for (int id : {11, IDOK, 5, 20, 30, 40})
    for (const DrawCall& c : calls(item(id), Op::Text)) EXPECT_EQ(c.object, font) << id;

  // A focused list draws the focus rectangle on the selected line.
  clear_drawing_record(item(30));
  ASSERT_TRUE(user::focus(item(30)));
  pump_pending_messages();
  const auto focus = calls(item(30), Op::FocusRect);
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_TRUE(EqualRect(&focus[0].rect, &selected));
}

// Each kind of control must ask the dialog with its own handle and type. For statics the returned
// brush does the fill, and the colours set on the DC do the text.
TEST_F(ControlPaint, ControlsAskTheDialogForColoursAndUseItsBrush) {
  probe.static_brush = CreateSolidBrush(RGB(1, 2, 3));
  open();
  pump_pending_messages();
  auto asked = [&](HWND control, UINT type) {
    return std::find(probe.ctlcolor.begin(), probe.ctlcolor.end(), std::make_pair(control, type)) !=
           probe.ctlcolor.end();
  };
  EXPECT_TRUE(asked(dlg, CTLCOLOR_DLG));
  EXPECT_TRUE(asked(item(11), CTLCOLOR_STATIC));
  EXPECT_TRUE(asked(item(IDOK), CTLCOLOR_BTN));
  EXPECT_TRUE(asked(item(20), CTLCOLOR_EDIT));
  EXPECT_TRUE(asked(item(30), CTLCOLOR_LISTBOX));

  // The static fills with the dialog's brush and writes in its colours.
  const auto fills = calls(item(11), Op::FillRect);
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills[0].object, probe.static_brush);
  // The fill records the brush's colour, RGB(1, 2, 3) as created.
  EXPECT_EQ(fills[0].color, RGB(1, 2, 3));
  const DrawCall left = text_call(item(11), "Left");
  EXPECT_EQ(left.color, RGB(200, 0, 0));
  EXPECT_EQ(left.back, RGB(1, 2, 3));

  // Left to the default, an edit gets the system's window colours.
  const auto edit_fills = calls(item(20), Op::FillRect);
  ASSERT_FALSE(edit_fills.empty());
  // probe_proc returns FALSE for edits, so the edit falls back to the system window brush and
  // window text colour.
  EXPECT_EQ(edit_fills[0].object, GetSysColorBrush(COLOR_WINDOW));
  EXPECT_EQ(text_call(item(20), "******").color, GetSysColor(COLOR_WINDOWTEXT));

  // A disabled static writes in grey.
  EnableWindow(item(12), FALSE);
  // Clearing the record and then calling UpdateWindow makes the checked text come from the repaint
  // after disabling.
  clear_drawing_record(item(12));
  UpdateWindow(item(12));
  EXPECT_EQ(text_call(item(12), "Mid").color, GetSysColor(COLOR_GRAYTEXT));
}

// The edit inside a drop-down combo is the combo's child with id CB_EDIT_ID, and its colour
// request reaches the dialog with the edit's own handle. This dialog is built for module 0 as it
// needs no resources.
TEST_F(ControlPaint, ComboBoxEditFieldAsksTheDialogThroughTheComboBox) {
  DialogSpec d;
  d.cx = d.cy = 100;
  d.font_size = 8;
  d.font_name = "MS Sans Serif";
  d.style |= WS_VISIBLE;
  d.controls = {{"COMBOBOX", "typed", 40, WS_VISIBLE | CBS_DROPDOWN, 0, 0, 0, 80, 50}};
  dlg = create_dialog(0, d, 0, probe_proc);
  ASSERT_NE(dlg, 0u);
  pump_pending_messages();
  HWND edit = GetDlgItem(item(40), CB_EDIT_ID);
  ASSERT_NE(edit, 0u);
  EXPECT_NE(std::find(probe.ctlcolor.begin(), probe.ctlcolor.end(), std::make_pair(edit, UINT{CTLCOLOR_EDIT})),
            probe.ctlcolor.end());
  EXPECT_EQ(drawn_texts(edit), std::vector<std::string>{"typed"});
  // The edit leaves the drop button free.
  EXPECT_LT(client(edit).right, client(item(40)).right);
}

// The dialog makes one font from its template and gives that same handle to each control;
// destroying the dialog deletes it.
TEST_F(ControlPaint, TemplateFontReachesEveryControlAndGoesWithTheDialog) {
  open();
  const auto font = static_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
  ASSERT_NE(font, 0u);
  LOGFONT lf{};
  ASSERT_EQ(GetObject(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  // 8 points at 96 pixels per inch is 8 * 96 / 72, about 10.67, rounded to 11; the negative sign
  // asks for character height rather than cell height.
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 pixels per inch
  for (int id : {11, 14, IDOK, 5, 7, 20, 30, 31, 40}) EXPECT_EQ(send(id, WM_GETFONT), static_cast<LRESULT>(font)) << id;

  // The font must also select into a control's DC and give non-zero metrics there.
  HDC dc = GetDC(item(11));
  EXPECT_NE(SelectObject(dc, font), 0u);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_GT(tm.tmHeight, 0);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  ReleaseDC(item(11), dc);

  DestroyWindow(dlg);
  EXPECT_EQ(GetObject(font, sizeof lf, &lf), 0);  // deleted with its dialog

  // A dialog without a font in its template leaves the controls on the system font.
  DialogSpec plain = every_kind();
  plain.font_size = 0;
  plain.font_name.clear();
  dlg = create_dialog(kModule, plain, 0, probe_proc);
  EXPECT_EQ(SendMessage(dlg, WM_GETFONT, 0, 0), 0);
  EXPECT_EQ(send(11, WM_GETFONT), 0);
}

// Adding two strings to the owner-drawn list 31 brings one WM_DRAWITEM per item. Each rectangle
// starts at itemID * 20 in the list's client coordinates, from the height probe_proc gave.
TEST_F(ControlPaint, OwnerDrawnListDrawsThroughTheContextItGives) {
  open();
  send(31, LB_ADDSTRING, 0, 11);
  send(31, LB_ADDSTRING, 0, 12);
  pump_pending_messages();
  ASSERT_EQ(probe.drawitems.size(), 2u);
  for (const DRAWITEMSTRUCT& dis : probe.drawitems) {
    EXPECT_NE(dis.hDC, 0u);
    EXPECT_EQ(dis.rcItem.left, 0);
    EXPECT_EQ(dis.rcItem.top, static_cast<LONG>(dis.itemID) * 20);  // list client coordinates
  }
  std::vector<std::string> texts = drawn_texts(item(31));
  EXPECT_EQ(texts, (std::vector<std::string>{"item 0", "item 1"}));
  // The probe drew "item 1" one pixel below its item's top of 20.
  EXPECT_EQ(text_call(item(31), "item 1").rect.top, 21);

  // Outside WM_PAINT too (the user's click redraws two lines at once).
  probe.drawitems.clear();
  clear_drawing_record(item(31));
  ASSERT_TRUE(user::click_item(item(31), 1));
  ASSERT_FALSE(probe.drawitems.empty());
  for (const DRAWITEMSTRUCT& dis : probe.drawitems) EXPECT_NE(dis.hDC, 0u);
  EXPECT_FALSE(drawn_texts(item(31)).empty());
}

// The static named "#77" loads that icon from the registered table, LoadIcon gives the same
// handle, and the control shrinks to the icon's 4 by 3 pixels.
TEST_F(ControlPaint, IconStaticsLoadTheirIconAndShowIt) {
  open();
  const auto icon = static_cast<HICON>(send(14, STM_GETICON));
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(icon, LoadIcon(kModule, MAKEINTRESOURCE(77)));
  EXPECT_EQ(client(item(14)).right, 4);  // the control takes the icon's size
  EXPECT_EQ(client(item(14)).bottom, 3);
  pump_pending_messages();
  const auto drawn = calls(item(14), Op::Icon);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].object, icon);

  // A stock icon, by number; a name nobody has leaves the control empty, and says so.
  DialogSpec d;
  d.cx = d.cy = 60;
  d.controls = {{"STATIC", "#32515", 1, WS_VISIBLE | SS_ICON, 0, 0, 0, 10, 10},
                {"STATIC", "nosuch", 2, WS_VISIBLE | SS_ICON, 0, 30, 0, 10, 10}};
  testing::internal::CaptureStderr();
  HWND other = create_dialog(kModule, d, 0, probe_proc);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(other, 0u);
  EXPECT_EQ(SendDlgItemMessage(other, 1, STM_GETICON, 0, 0), static_cast<LRESULT>(LoadIcon(0, IDI_EXCLAMATION)));
  EXPECT_EQ(SendDlgItemMessage(other, 2, STM_GETICON, 0, 0), 0);
  EXPECT_NE(err.find("nosuch"), std::string::npos) << err;
  DestroyWindow(other);
}

TEST_F(ControlPaint, MessageBoxShowsItsIconAndTextBeforeItIsAnswered) {
  // Handlers are cleared before and after, so none reaches other tests. The handler registered for
  // the box matched by "Disk" runs while the box is open: it sees the icon and text already
  // painted, and d.enter() then answers it.
  automation::reset();
  HICON seen_icon = 0;
  std::vector<std::string> seen_text;
  auto reg = automation::on(automation::message_box("Disk"), [&](automation::Dialog& d) {
    seen_icon = static_cast<HICON>(SendMessage(d.item(MB_ICON_ID), STM_GETICON, 0, 0));
    const auto icons = calls(d.item(MB_ICON_ID), Op::Icon);
    EXPECT_EQ(icons.size(), 1u);
    for (const DrawCall& c : icons) EXPECT_EQ(c.object, seen_icon);
    seen_text = drawn_texts(d.item(MB_TEXT_ID));
    d.enter();
  });
  // MessageBox returns only once the handler has pressed Enter, which chooses the OK button.
  EXPECT_EQ(MessageBox(0, "Disk full", "Error", MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_EQ(seen_icon, LoadIcon(0, IDI_EXCLAMATION));
  EXPECT_EQ(seen_text, std::vector<std::string>{"Disk full"});
  automation::reset();
}

}  // namespace

/*
 * Checks ListSearch, a modal input box built from the LIST_SEARCH template that the client module
 * supplies. The edit control starts with the buffer's text. OK or Enter copies the edit's text
 * back, cut to the buffer size, and returns 1; Cancel or Escape returns 0 and leaves the buffer
 * untouched. The focus returns to where it was. The box's size and parts follow
 * ComputeInputBoxLayout, which works from the dialog font's average character width and text
 * height and from the prompt's extent, and the prompt is painted in caption colours.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "diag_fixture.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "ulmex/diag/input_box.h"

namespace {

using namespace platform;  // MAKEINTRESOURCE and the GDI macros name the platform types unqualified
namespace automation = platform::automation;
using ulmex::ComputeInputBoxLayout;
using ulmex::InputBoxLayout;
using ulmex::ListSearch;

// The client program's module: its instance and its "LIST_SEARCH" template.
constexpr HINSTANCE kClientInstance = 0xF123;

// Builds a LIST_SEARCH template with edit control 101 and buttons 1 and 2. It is registered for
// the instance the owner window is created with.
ResourceTable ClientResources() {
  DialogTemplate d;
  d.id = "LIST_SEARCH";
  d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
  d.caption = "Поиск";
  d.font_name = "MS Sans Serif";
  d.font_size = 8;
  d.cx = 120, d.cy = 50;
  d.controls = {
      {101, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, "", 5, 5, 100, 12},
      {1, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK", 5, 30, 40, 14},
      {2, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "Cancel", 60, 30, 40, 14},
  };
  ResourceTable table;
  table.dialogs = {d};
  return table;
}

class InputBoxTest : public DiagLibrary {
 protected:
  void SetUp() override {
    DiagLibrary::SetUp();
    register_module_resources(kClientInstance, &resources_);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = kClientInstance;
    wc.lpszClassName = "InputBoxOwner";
    RegisterClass(&wc);
    owner_ = CreateWindow("InputBoxOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0,
                          kClientInstance, nullptr);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    UnregisterClass("InputBoxOwner", kClientInstance);
    // Registering nullptr leaves the next test with no client resources, and the owner is
    // destroyed before its class is unregistered.
    register_module_resources(kClientInstance, nullptr);
    DiagLibrary::TearDown();
  }

  ResourceTable resources_ = ClientResources();
  HWND owner_ = 0;
};

TEST_F(InputBoxTest, AcceptedTextIsCutToTheBuffer) {
  char buffer[8] = "abc";
  DWORD selection = 0;
  automation::Registration answer = automation::on(automation::dialog_named("LIST_SEARCH"), [&](automation::Dialog& d) {
    EXPECT_EQ(d.text(101), "abc");
    selection = static_cast<DWORD>(SendMessage(d.item(101), EM_GETSEL, 0, 0));
    EXPECT_EQ(GetFocus(), d.item(101));
    d.set_text(101, "0123456789");
    d.click(IDOK);
  });
  EXPECT_EQ(ListSearch(owner_, "Prompt", buffer, sizeof buffer), 1);
  // selection packs the start in the low word and the end in the high word. Both are 3, the length
  // of abc.
  EXPECT_EQ(LOWORD(selection), 3);  // the caret starts after the last character
  EXPECT_EQ(HIWORD(selection), 3);
  // The buffer holds 8 bytes, room for 7 characters and the terminating zero, so 0123456789
  // becomes 0123456.
  EXPECT_STREQ(buffer, "0123456");
}

TEST_F(InputBoxTest, ShortTextIsCopiedWhole) {
  char buffer[16] = "";
  automation::Registration answer = automation::on(automation::dialog_named("LIST_SEARCH"), [&](automation::Dialog& d) {
    d.set_text(101, cp1251("Иванов"));
    d.enter();
  });
  SetFocus(owner_);
  EXPECT_EQ(ListSearch(owner_, "Prompt", buffer, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer), cp1251("Иванов"));
  EXPECT_EQ(GetFocus(), owner_);  // the focus goes back where it was
}

TEST_F(InputBoxTest, CancelLeavesTheBufferAsItWas) {
  char buffer[8] = "keep";
  // Bytes 5 to 7 are filled too, so the 8-byte comparison also shows that nothing past the string
  // is written.
  std::memcpy(buffer + 5, "\x01\x02", 3);
  const std::string before(buffer, sizeof buffer);
  for (bool by_escape : {false, true}) {
    automation::Registration answer = automation::on(automation::dialog_named("LIST_SEARCH"), [&](automation::Dialog& d) {
      d.set_text(101, "changed");
      by_escape ? d.escape() : d.click(IDCANCEL);
    });
    EXPECT_EQ(ListSearch(owner_, "Prompt", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), before);
  }
}

TEST_F(InputBoxTest, SizeFollowsThePromptAndThePromptIsPainted) {
  // The dialog font's metrics, as the box measures them.
  int cw = 0, th = 0, long_width = 0;
  const std::string long_prompt = "A prompt much wider than thirteen average characters";
  struct Seen { RECT rect; RECT edit; std::vector<DrawCall> drawing; };
  std::vector<Seen> seen;
  automation::Registration answer = automation::on(automation::dialog_named("LIST_SEARCH"), [&](automation::Dialog& d) {
    HDC dc = GetDC(d.hwnd());
    // The dialog's own font is selected into the DC, so these metrics match the ones the box
    // measures with.
    HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(SendMessage(d.hwnd(), WM_GETFONT, 0, 0)));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    cw = tm.tmAveCharWidth;
    th = tm.tmHeight;
    SIZE extent{};
    GetTextExtentPoint(dc, long_prompt.c_str(), static_cast<int>(long_prompt.size()), &extent);
    long_width = extent.cx;
    SelectObject(dc, old);
    ReleaseDC(d.hwnd(), dc);
    Seen s{};
    GetWindowRect(d.hwnd(), &s.rect);
    GetWindowRect(d.item(101), &s.edit);
    MapWindowPoints(0, d.hwnd(), reinterpret_cast<POINT*>(&s.edit), 2);
    // The drawing record is cleared and the whole window repainted, so drawing holds only this
    // paint's calls.
    clear_drawing_record(d.hwnd());
    InvalidateRect(d.hwnd(), nullptr, TRUE);
    UpdateWindow(d.hwnd());
    s.drawing = drawing_record(d.hwnd());
    seen.push_back(s);
    d.escape();
  });
  char buffer[4] = "";
  ListSearch(owner_, "A", buffer, sizeof buffer);
  ListSearch(owner_, long_prompt.c_str(), buffer, sizeof buffer);
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_GT(cw, 0);
  // The box is centred and one pixel larger than computed.
  EXPECT_EQ(seen[0].rect.right - seen[0].rect.left, 17 * cw + 4 + 1);
  EXPECT_EQ(seen[1].rect.right - seen[1].rect.left, 4 * cw + long_width + 12 + 1);
  // Passing the text height as the prompt height reproduces the long prompt's layout.
  const InputBoxLayout layout = ComputeInputBoxLayout(cw, th, long_width, th);
  EXPECT_EQ(seen[1].rect.bottom - seen[1].rect.top, layout.height + 1);
  // The edit control sits inside the sunken frame of the edit area.
  EXPECT_EQ(seen[1].edit.left, layout.edit_area.left + 2);
  EXPECT_EQ(seen[1].edit.top, layout.edit_area.top + 3);
  EXPECT_EQ(seen[1].edit.right, layout.edit_area.right - 2);
  EXPECT_EQ(seen[1].edit.bottom, layout.edit_area.bottom - 2);

  const auto prompt = std::find_if(seen[1].drawing.begin(), seen[1].drawing.end(), [&](const DrawCall& c) {
    return c.op == DrawCall::Op::Text && c.text == long_prompt;
  });
  ASSERT_NE(prompt, seen[1].drawing.end());
  EXPECT_EQ(prompt->color, GetSysColor(COLOR_CAPTIONTEXT));
  EXPECT_EQ(prompt->back, GetSysColor(COLOR_ACTIVECAPTION));
}

TEST(InputBoxLayoutTest, Formulas) {
  // cw 6, th 13, a prompt 30 x 13: the width is 17 * 6 + 4 = 106.
  const InputBoxLayout narrow = ComputeInputBoxLayout(6, 13, 30, 13);
  EXPECT_EQ(narrow.width, 106);
  EXPECT_EQ(narrow.title.left, 6);
  EXPECT_EQ(narrow.title.top, 5);
  EXPECT_EQ(narrow.title.right - narrow.title.left, 106 - 12 - 1);
  EXPECT_EQ(narrow.title.bottom - narrow.title.top, 17);
  EXPECT_EQ(narrow.edit_area.left, 10);
  // The title ends at 5 + 17 = 22, and the edit area starts 6 pixels below it at 28. The edit area
  // is 106 - 8 - 12 = 86 wide and 25 high, and a height of 6 + 28 + 25 + 2 = 61 closes the box
  // under it.
  EXPECT_EQ(narrow.edit_area.top, 6 + 5 + 17);
  EXPECT_EQ(narrow.edit_area.right - narrow.edit_area.left, 106 - 8 - 12);
  EXPECT_EQ(narrow.edit_area.bottom - narrow.edit_area.top, 25);
  EXPECT_EQ(narrow.height, 6 + 28 + 25 + 2);
  // A prompt of 200 pixels: 4 * 6 + 200 + 12.
  EXPECT_EQ(ComputeInputBoxLayout(6, 13, 200, 13).width, 236);
}

}  // namespace

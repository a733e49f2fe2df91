/*
 * Drives the library's message box through the platform's dialog automation. Each test registers a
 * handler for dialog resource 7500 and then calls ShowMessage, ShowStringMessage or
 * MessageBoxDialog. While the box is open, the handler inspects its controls, caption, text item
 * 12 or painting, then closes it with Enter, Escape or a click. The returned value is compared
 * with the result expected for that style and key. A fake clock stands in for the platform clock
 * where a timeout is measured, and one test opens a second box from inside the first box's
 * handler.
 */
#include <gtest/gtest.h>

#include <string>

#include "diag_fixture.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/resources.h"
#include "ulmex/diag/message_box.h"

namespace {

using namespace platform;  // the platform's macros name its types unqualified

using platform::cp1251;
using platform::HWND;
namespace automation = platform::automation;

using MessageBoxTest = DiagLibrary;

// A control's rectangle in the dialog's client coordinates.
RECT ClientRectOf(HWND dialog, int id) {
  RECT r{};
  platform::GetWindowRect(platform::GetDlgItem(dialog, id), &r);
  // GetWindowRect gives screen coordinates; mapping from window 0 (the screen) into the dialog
  // converts both corners at once, since a RECT is laid out as two POINTs, left-top then
  // right-bottom.
  platform::MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// All four edges must match, so two controls count as in the same place only when both position
// and size agree.
bool SamePlace(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One row per button set: the expected caption of each of the three button slots, and the results
// Enter and Escape must produce.
struct ButtonSetCase {
  uint16_t style;
  const char* left;    // UTF-8 captions; null: hidden
  const char* middle;
  const char* right;
  int enter;           // result of Enter
  int escape;          // result of Escape
};

TEST_F(MessageBoxTest, ButtonSetsCaptionsLayoutAndKeys) {
  const ButtonSetCase cases[] = {
      {0x2010, "Ok", nullptr, nullptr, IDOK, IDCANCEL},
      {0x2041, "Ok", nullptr, "Отмена", IDOK, IDCANCEL},
      {0x0002, "Прервать", "Повторить", "Пропустить", IDABORT, IDIGNORE},
      {0x0023, "Да", "Нет", "Отмена", IDYES, IDCANCEL},
      {0x2044, "Да", nullptr, "Нет", IDYES, IDNO},
      {0x0005, "Повторить", nullptr, "Отмена", IDRETRY, IDCANCEL},
      {0x000C, "Повторить", nullptr, "Отмена", IDRETRY, IDCANCEL},  // above 5: as 5
  };
  for (const ButtonSetCase& c : cases) {
    for (bool press_enter : {true, false}) {
      // Every row runs twice, once per key, and the trace names style and key so a failing
      // expectation shows which pass it came from.
      SCOPED_TRACE(testing::Message() << "style " << std::hex << c.style << (press_enter ? " Enter" : " Escape"));
      bool checked = false;
      // The handler is held in a named local across the ShowMessage call below; it checks the open
      // box and then closes it, and checked proves it ran at all.
      automation::Registration answer = automation::on(automation::dialog(7500), [&](automation::Dialog& d) {
        const HWND dialog = d.hwnd();
        // Slots map to control ids: 1 left, 14 middle, 2 right; a null caption means the slot must
        // be hidden.
        const struct { int id; const char* caption; } buttons[] = {{1, c.left}, {14, c.middle}, {2, c.right}};
        for (const auto& b : buttons) {
          EXPECT_EQ(platform::IsWindowVisible(d.item(b.id)) != 0, b.caption != nullptr) << b.id;
          if (b.caption != nullptr) {
            // Captions are compared as cp1251 bytes, so the UTF-8 table text is converted first.
            EXPECT_EQ(d.text(b.id), cp1251(b.caption)) << b.id;
          }
        }
        // Counts the visible slots: 1 for the OK-only row, 2 for the two-button rows, 3 for the
        // three-button rows.
        const int shown = (c.left != nullptr) + (c.middle != nullptr) + (c.right != nullptr);
        if (shown == 1) {
          // A lone button is moved onto the middle slot's rectangle.
          EXPECT_TRUE(SamePlace(ClientRectOf(dialog, 1), ClientRectOf(dialog, 14)));
        }
        if (shown == 3) {
          // With three buttons, buttons 1 and 2 take the rectangles of controls 13 and 15.
          EXPECT_TRUE(SamePlace(ClientRectOf(dialog, 1), ClientRectOf(dialog, 13)));
          EXPECT_TRUE(SamePlace(ClientRectOf(dialog, 2), ClientRectOf(dialog, 15)));
        }
        EXPECT_EQ(d.text(12), cp1251("Текст 7"));
        EXPECT_EQ(platform::window_text(dialog), cp1251("Заголовок"));
        checked = true;
        // Closing from inside the handler ends the box, so ShowMessage below returns with the
        // key's result.
        press_enter ? d.enter() : d.escape();
      });
      // The text is a printf-style format: "Текст %d" with 7 yields the "Текст 7" checked on item
      // 12.
      const int result = ShowMessage(c.style, cp1251("Заголовок").c_str(), cp1251("Текст %d").c_str(), 7);
      EXPECT_TRUE(checked);
      // For example, style 0x2044 gives IDYES on Enter and IDNO on Escape.
      EXPECT_EQ(result, press_enter ? c.enter : c.escape);
    }
  }
}

TEST_F(MessageBoxTest, ClickedButtonsGiveTheirSetsResults) {
  struct Case { uint16_t style; int button; int result; };
  // Clicking the middle (14) or right (2) button: style 0x0003 gives IDNO and IDCANCEL, 0x0002's
  // middle gives IDRETRY, and 0x0004's right gives IDNO.
  const Case cases[] = {{0x0003, 14, IDNO}, {0x0003, 2, IDCANCEL}, {0x0002, 14, IDRETRY}, {0x0004, 2, IDNO}};
  for (const Case& c : cases) {
    automation::Registration answer = automation::on(automation::dialog(7500), automation::click(c.button));
    EXPECT_EQ(ShowMessage(c.style, nullptr, "?"), c.result) << c.style << " " << c.button;
  }
}

TEST_F(MessageBoxTest, UnansweredBoxTimesOutAfterTwentySecondsWithCancel) {
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  // leave_open lets the box sit unanswered, so only its own timer can close it.
  automation::Registration wait = automation::on(automation::dialog(7500), automation::leave_open());
  const uint64_t start = clock.monotonic_ms();
  // An unanswered box returns IDCANCEL even though this style's buttons are Yes and No.
  EXPECT_EQ(ShowMessage(0x2044, "", "Yes or no?"), IDCANCEL);
  // Elapsed fake time must be at least 20000 ms and below 21000 ms, bounding when the timeout
  // fires.
  EXPECT_GE(clock.monotonic_ms() - start, 20000u);
  EXPECT_LT(clock.monotonic_ms() - start, 21000u);
}

TEST_F(MessageBoxTest, TimeoutOfZeroNeverClosesByItself) {
  platform::FakeClock clock;
  platform::ScopedClock use(clock);
  automation::Registration answer = automation::on(automation::dialog(7500), [](automation::Dialog& d) {
    // The static_cast is valid only because the ScopedClock above has made this FakeClock the
    // current clock.
    platform::FakeClock& fake = static_cast<platform::FakeClock&>(platform::clock());
    fake.advance_ms(60000);
    // Sixty seconds of fake time plus a message pump would let a pending timer fire, yet the box
    // must still be open.
    platform::pump_pending_messages();
    EXPECT_TRUE(d.is_open());
    d.enter();
  });
  // The box closes by Enter and returns IDOK, not the IDNO among the arguments.
  EXPECT_EQ(MessageBoxDialog(0, "text", nullptr, 0, 0, IDNO), IDOK);
}

TEST_F(MessageBoxTest, StringMessagesComeFromTheLibraryTable) {
  std::string caption, text;
  // Caption and text are copied out before Enter closes the box.
  automation::Registration answer = automation::on(automation::dialog(7500), [&](automation::Dialog& d) {
    caption = platform::window_text(d.hwnd());
    text = d.text(12);
    d.enter();
  });
  // The two numbers pick the caption and the text from the library's string table; 5100 and 5103
  // give the texts checked below.
  EXPECT_EQ(ShowStringMessage(0x2010, 5100, 5103), IDOK);
  EXPECT_EQ(caption, cp1251("Ошибка инициализации программы"));
  EXPECT_EQ(text, cp1251("Ненайден файл is99.cnf"));
  // A string of the table is a format for the values that follow.
  EXPECT_EQ(ShowStringMessage(0x2010, 5023, 5019, cp1251("Петров").c_str()), IDOK);
  EXPECT_EQ(text, cp1251("Удалить  адресата  <Петров>?"));
}

TEST_F(MessageBoxTest, MissingStringsAndOverlongTexts) {
  std::string caption, text;
  automation::Registration answer = automation::on(automation::dialog(7500), [&](automation::Dialog& d) {
    caption = platform::window_text(d.hwnd());
    text = d.text(12);
    d.enter();
  });
  // Numbers with no string in the table give an empty caption and text.
  ShowStringMessage(0, 4999, 4998);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(text, "");
  // A 500-character result is cut to its first 255 characters.
  ShowMessage(0, nullptr, "%s", std::string(500, 'w').c_str());
  EXPECT_EQ(text, std::string(255, 'w'));
}

// The style's icon is drawn at the top-left corner of the hidden frame 11; no icon bits, or
// an unknown icon value, draw nothing there.
TEST_F(MessageBoxTest, StyleIconIsPaintedAtTheIconFrame) {
  struct Case { uint16_t style; LPCSTR icon; };
  const Case cases[] = {{0x2010, IDI_HAND}, {0x0021, IDI_QUESTION}, {0x2030, IDI_EXCLAMATION},
                        {0x2044, IDI_ASTERISK}, {0x0000, nullptr}, {0x0050, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << std::hex << c.style);
    std::vector<DrawCall> icons;
    RECT frame{};
    automation::Registration answer = automation::on(automation::dialog(7500), [&](automation::Dialog& d) {
      frame = ClientRectOf(d.hwnd(), 11);
      EXPECT_FALSE(platform::IsWindowVisible(d.item(11)));
      // The record is cleared before the forced repaint, so only this paint's drawing is counted.
      clear_drawing_record(d.hwnd());
      // Invalidating with erase and then calling UpdateWindow makes the dialog paint at once,
      // inside the handler.
      InvalidateRect(d.hwnd(), nullptr, TRUE);
      UpdateWindow(d.hwnd());
      for (const DrawCall& call : drawing_record(d.hwnd())) {
        if (call.op == DrawCall::Op::Icon) icons.push_back(call);
      }
      d.enter();
    });
    ShowMessage(c.style, "caption", "text");
    // Style 0x0000 has no icon bits and 0x0050 an unknown icon value, so neither draws an icon.
    if (c.icon == nullptr) {
      EXPECT_TRUE(icons.empty());
      continue;
    }
    ASSERT_EQ(icons.size(), 1u);
    // The drawn icon must be the handle LoadIcon returns for the stock icon, placed at frame 11's
    // top-left corner.
    EXPECT_EQ(icons[0].object, LoadIcon(0, c.icon));
    EXPECT_EQ(icons[0].rect.left, frame.left);
    EXPECT_EQ(icons[0].rect.top, frame.top);
  }
}

// A box opened from inside another box's message loop keeps its own parameters, and the
// first box still answers with its own button set afterwards.
TEST_F(MessageBoxTest, NestedBoxesKeepTheirOwnParameters) {
  int inner_result = 0;
  automation::Registration outer = automation::on(automation::dialog(7500), [&](automation::Dialog& d) {
    // Newer handlers are tried first: this one answers the inner box.
    automation::Registration inner = automation::on(automation::dialog(7500), automation::press_enter());
    // The inner box runs its own loop while the outer handler waits; the newer registration
    // answers it with Enter.
    inner_result = ShowMessage(0x0000, "inner", "one button");
    // After the inner box closes, the outer box must still show its own text and caption.
    EXPECT_EQ(d.text(12), "Yes or no");
    EXPECT_EQ(platform::window_text(d.hwnd()), "outer");
    d.escape();
  }, 1);
  // Outer style 0x0004 closed by Escape gives IDNO; inner style 0x0000 closed by Enter gives IDOK.
  EXPECT_EQ(ShowMessage(0x0004, "outer", "Yes or no"), IDNO);
  EXPECT_EQ(inner_result, IDOK);
}

}  // namespace

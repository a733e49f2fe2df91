// User input on the Qt widgets turned into the layer's user input.
//
// Every key and click on a widget that presents a layer window is taken away from the widget
// and handed to platform::user (click, click_item, press_key, type_text, focus), so the
// layer's controls, the dialog manager's keyboard interface and the notifications behave
// as they do headless; the widgets then show the layer's new state. Function keys and
// Ctrl/Alt combinations are posted as WM_KEYDOWN/WM_KEYUP to the focus window instead, so a
// program's own message loop can translate its accelerators. Closing, minimising, moving
// and sizing a top-level window arrive as the platform's WM_SYSCOMMAND or as a user's move.
#pragma once

#include <QMenuBar>
#include <QObject>
#include <QPoint>

#include "platform/window.h"

namespace platform::qt {

class InputFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HWND pressed_ = 0;
};

// The window's system menu (the items a program appended to it included) and its menu
// bar's pop-ups, offered as a Qt menu at `at`; a chosen item reaches the window as
// WM_SYSCOMMAND (system menu) or WM_COMMAND (menu bar).
void show_system_menu(HWND top_level, QPoint at);
// The window's menu bar as a QMenuBar: its pop-ups and items with the layer's check marks
// and greyed items; a chosen item reaches the window as WM_COMMAND, as on the layer's own bar.
void fill_menu_bar(QMenuBar& bar, HWND top_level);
// The same menu's items as the backend offers them (for tests): chooses `id` when given.
bool choose_from_system_menu(HWND top_level, UINT id);

}  // namespace platform::qt

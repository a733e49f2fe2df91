// See input_filter.h.
#include "qt/input_filter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cmath>

#include "dialogs/dialog_manager.h"
#include "platform/automation.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "qt/presenter.h"
#include "qt/text.h"

namespace platform::qt {
namespace {

bool is_child(HWND h) { return (GetWindowLong(h, GWL_STYLE) & WS_CHILD) != 0; }
// The walk goes up parents while the WS_CHILD style is set, and yields 0 if a parent is missing.
HWND top_level_of(HWND h) {
  while (h && is_child(h)) h = GetParent(h);
  return h;
}

// The layer has taken the input: show its new state and let the message loop run.
void settle(HWND h) {
  // Order matters: the view tree is refreshed from the layer, then synced to the widgets, then the
  // message loop is woken.
  Presenter& p = Presenter::instance();
  p.refresh_tree(h);
  p.sync();
  p.wake();
}

// Unmapped keys give 0. Qt's codes for A-Z, 0-9 and F1-F12 follow the same order as the virtual
// keys, so letters and digits map to themselves and F-keys map by offset.
UINT virtual_key(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Space: return VK_SPACE;
    default:
      if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<UINT>(VK_F1 + (key - Qt::Key_F1));
      if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<UINT>(key);
      return 0;
  }
}

// The cases are tried in order: Alt+Space opens the menus, Alt with a letter in a dialog is a
// mnemonic, F-keys and Ctrl/Alt combinations are posted as key messages, other mapped keys are
// pressed, and printable text is typed. Anything else returns false and goes on to Qt.
bool key_press(HWND h, QKeyEvent* e) {
  const auto mods = e->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  if ((mods & Qt::AltModifier) && e->key() == Qt::Key_Space) {
    HWND top = top_level_of(h);
    if (View* v = Presenter::instance().view(top); v && v->widget) show_system_menu(top, v->widget->mapToGlobal(QPoint(0, 0)));
    return true;
  }
  // Alt with a letter in a dialog is a mnemonic, Cyrillic letters included (they have no
  // virtual key of their own here).
  if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !e->text().isEmpty() &&
      e->text()[0].isLetterOrNumber() && dialogs::dialog_of(h)) {
    const std::string ch = to_1251(e->text().left(1));
    // Only a character that becomes a single code-page byte works as a mnemonic. Otherwise the key
    // falls through to the later cases.
    if (ch.size() == 1) {
      user::press_alt_key(ch[0]);
      settle(h);
      return true;
    }
  }
  const UINT vk = virtual_key(e->key());
  const bool function_key = vk >= VK_F1 && vk <= VK_F12;
  if (vk && (function_key || (mods & (Qt::ControlModifier | Qt::AltModifier)))) {
    // Keys a program's accelerators may name go through its message loop.
    HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
    const UINT down = (mods & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    // An lParam of 1 is a repeat count of one. The key-up's 0xC0000001 also sets the
    // previous-state and transition bits, as key-up messages carry them.
    PostMessage(target, down, vk, 1);
    PostMessage(target, down == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    Presenter::instance().wake();
    return true;
  }
  // Letters and digits without Ctrl or Alt are left out here, so they arrive as typed text with
  // their shift and keyboard-layout case.
  if (vk && (vk < 'A' || vk > 'Z') && (vk < '0' || vk > '9')) {
    // Shift+Tab arrives as Key_Backtab, so that key counts as shifted too.
    user::press_key(vk, shift || e->key() == Qt::Key_Backtab);
  } else if (!e->text().isEmpty() && e->text()[0].isPrint()) {
    user::type_text(to_1251(e->text()));
  } else {
    return false;
  }
  settle(h);
  return true;
}

// The index of the owner-drawn list line under a point of the widget, or -1.
int owner_line_at(const View& v, QPointF pos) {
  // The point is turned into layer pixels, the units of LB_GETITEMRECT. With sy = 1.5, a pos.y of
  // 30 is 20. The scan starts at the top line and stops at the first line that begins below the
  // point.
  const int y = static_cast<int>(std::floor(pos.y() / v.sy));
  const int count = static_cast<int>(SendMessage(v.hwnd, LB_GETCOUNT, 0, 0));
  for (int i = std::max(0, static_cast<int>(SendMessage(v.hwnd, LB_GETTOPINDEX, 0, 0))); i < count; ++i) {
    RECT r{};
    SendMessage(v.hwnd, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    if (y >= r.top && y < r.bottom) return i;
    if (r.top > y) break;
  }
  return -1;
}

// The second half of a double click on a list line: its first click went in as a click.
void second_click(HWND list, int index) {
  RECT r{};
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  // The click lands one pixel in from the left, at mid-height, so it falls inside the line.
  const LPARAM at = MAKELPARAM(r.left + 1, r.top + (r.bottom - r.top) / 2);
  SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  // The double click's handler may destroy the list (for example by closing its dialog), so the
  // button-up is sent only if the list still exists.
  if (IsWindow(list)) SendMessage(list, WM_LBUTTONUP, 0, at);
}

// Selection of a Qt edit, given to the layer's edit after the user clicked or dragged.
void selection_to_layer(HWND h, QObject* watched) {
  int start = 0, end = 0;
  if (auto* e = qobject_cast<QLineEdit*>(watched)) {
    if (e->hasSelectedText()) {
      start = e->selectionStart();
      end = start + static_cast<int>(e->selectedText().size());
    } else {
      start = end = e->cursorPosition();
    }
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(watched->parent())) {
    // Positions of the Qt text count one character per line break; the layer counts CR LF.
    const auto layer_pos = [t](int pos) {
      // Each block before pos adds one, for the CR of its CR LF. In "ab\ncd", Qt's position 4
      // (before 'd') is 5 on the layer.
      return pos + t->document()->findBlock(pos).blockNumber();
    };
    start = layer_pos(t->textCursor().selectionStart());
    end = layer_pos(t->textCursor().selectionEnd());
  } else {
    return;
  }
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), end);
}

bool mouse(View& v, QObject* watched, QMouseEvent* e) {
  const HWND h = v.hwnd;
  const auto type = e->type();
  // Right and middle buttons are left to Qt, and context menus arrive as ContextMenu events.
  if (e->button() != Qt::LeftButton && type != QEvent::MouseMove) return false;
  switch (v.kind) {
    case ViewKind::PushButton:
    case ViewKind::CheckBox:
    case ViewKind::RadioButton:
      if (type == QEvent::MouseButtonRelease) {
        auto* w = static_cast<QWidget*>(watched);
        // A release outside the button cancels the click, as a press dragged off a button does.
        // The press itself is swallowed so that Qt's button does not toggle itself.
        if (w->rect().contains(e->position().toPoint())) user::click(h);
        settle(h);
      }
      return type != QEvent::MouseMove;
    case ViewKind::ListBox: {
      if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return type != QEvent::MouseMove;
      auto* list = qobject_cast<QListWidget*>(v.widget.data());
      const int row = list ? list->indexAt(list->viewport()->mapFrom(static_cast<QWidget*>(watched), e->position().toPoint())).row() : -1;
      // A click below the last line only focuses the list.
      if (row < 0) user::focus(h);
      else if (type == QEvent::MouseButtonDblClick) second_click(h, row);
      else user::click_item(h, row);
      settle(h);
      return true;
    }
    case ViewKind::OwnerList: {
      if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return type != QEvent::MouseMove;
      const int line = owner_line_at(v, e->position());
      if (line < 0) user::focus(h);
      else if (type == QEvent::MouseButtonDblClick) second_click(h, line);
      else user::click_item(h, line);
      settle(h);
      return true;
    }
    case ViewKind::LineEdit:
    case ViewKind::TextEdit:
      if (type == QEvent::MouseButtonPress && GetFocus() != h) user::focus(h);
      if (type == QEvent::MouseMove && !(e->buttons() & Qt::LeftButton)) return false;
      // The event is handed to the widget directly, and then true is returned so that Qt does not
      // handle it a second time.
      watched->event(e);  // Qt places the caret or the selection; the layer takes it over
      selection_to_layer(h, watched);
      settle(h);
      return true;
    case ViewKind::ComboBox:
    case ViewKind::Inner:
      if (type == QEvent::MouseButtonPress && GetFocus() != h && !IsChild(h, GetFocus())) {
        user::focus(h);
        settle(h);
      }
      return false;  // Qt opens the list; a pick arrives through QComboBox::activated
    case ViewKind::Frame:
    case ViewKind::Canvas: {
      if (type == QEvent::MouseMove) return false;
      const QPointF p = e->position() - QPointF(0, client_top(v));
      // The client-relative point is divided by the scale into layer pixels: with sx = 2, x = 101
      // becomes 50.
      const LPARAM at = MAKELPARAM(static_cast<int>(p.x() / v.sx), static_cast<int>(p.y() / v.sy));
      const UINT msg = type == QEvent::MouseButtonPress ? WM_LBUTTONDOWN
                       : type == QEvent::MouseButtonDblClick ? WM_LBUTTONDBLCLK
                                                              : WM_LBUTTONUP;
      // The up message carries no MK_LBUTTON, because the button has been released.
      PostMessage(h, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
      Presenter::instance().wake();
      return true;
    }
    default: return false;
  }
}

bool window_event(HWND h, View& v, QEvent* e) {
  QWidget* w = v.widget;
  switch (e->type()) {
    case QEvent::Close:
      // Only closes from the user become SC_CLOSE, so the program decides. The ignore keeps the
      // widget open meanwhile, and closes made by code pass through.
      if (!e->spontaneous()) return false;
      PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      e->ignore();
      Presenter::instance().wake();
      return true;
    case QEvent::WindowStateChange:
      if (!e->spontaneous()) return false;
      if (w->isMinimized() && !IsIconic(h)) PostMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      else if (!w->isMinimized() && IsIconic(h)) PostMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
      Presenter::instance().wake();
      // Returning false lets Qt apply the state change as well.
      return false;
    case QEvent::Move:
    case QEvent::Resize: {
      // A disabled window (the owner of a modal dialog) takes no moves from the user: moving
      // it would also activate it, away from the dialog.
      if (!e->spontaneous() || v.kind == ViewKind::MessageBox || w->isMinimized() || !IsWindowEnabled(h)) return false;
      RECT r{};
      GetWindowRect(h, &r);
      // The menu bar's height is taken off the top before converting to layer units. Only a
      // rectangle that differs from the layer's is passed on.
      const RECT want = window_rect_for(h, w->geometry().adjusted(0, v.menu_height, 0, 0), v.sx, v.sy);
      if (want.left != r.left || want.top != r.top || want.right != r.right || want.bottom != r.bottom) {
        user_moves_window(h, want.left, want.top, want.right - want.left, want.bottom - want.top);
        settle(h);
      }
      return false;
    }
    case QEvent::WindowActivate:
      // A disabled window (the owner of a modal dialog) is not made active.
      if (e->spontaneous() && GetActiveWindow() != h && IsWindowEnabled(h)) {
        SetActiveWindow(h);
        settle(h);
      }
      return false;
    default: return false;
  }
}

}  // namespace

bool InputFilter::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate: break;
    default: return false;
  }
  // Events of widgets with no live layer window, or no view, pass to Qt untouched.
  if (!watched->isWidgetType()) return false;
  Presenter& p = Presenter::instance();
  const HWND h = p.hwnd_of(watched);
  if (!h || !IsWindow(h)) return false;
  View* v = p.view(h);
  if (!v || !v->widget) return false;
  // Only the view's own top-level widget gets window events. Those it does not consume fall
  // through to the input cases below.
  if (static_cast<QWidget*>(watched) == v->widget.data() && v->widget->isWindow()) {
    if (window_event(h, *v, e)) return true;
  }
  switch (e->type()) {
    // Accepting ShortcutOverride keeps Qt shortcuts from firing and makes Qt deliver the key as a
    // KeyPress.
    case QEvent::ShortcutOverride: e->accept(); return true;  // every key goes to the layer
    case QEvent::KeyPress: return key_press(h, static_cast<QKeyEvent*>(e));
    // Releases are swallowed, because each press already gives the layer a whole keystroke.
    case QEvent::KeyRelease: return true;
    case QEvent::ContextMenu:
      // Edits get no Qt edit menu. Other views show the top-level window's menus at the pointer.
      if (v->kind == ViewKind::LineEdit || v->kind == ViewKind::TextEdit) return true;
      show_system_menu(top_level_of(h), static_cast<QContextMenuEvent*>(e)->globalPos());
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: return mouse(*v, watched, static_cast<QMouseEvent*>(e));
    case QEvent::Wheel: {
      // The layer draws no scroll bars: the wheel scrolls an owner-drawn list three lines a
      // notch (Qt's own lists scroll themselves).
      if (v->kind != ViewKind::OwnerList) return false;
      // A notch is 120 units. A smaller high-resolution delta gives zero and is swallowed. Two
      // notches up (+240) move the top line back six, but not below 0.
      const int notches = static_cast<QWheelEvent*>(e)->angleDelta().y() / 120;
      if (notches == 0) return true;
      const int top = static_cast<int>(SendMessage(h, LB_GETTOPINDEX, 0, 0));
      SendMessage(h, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, top - 3 * notches)), 0);
      settle(h);
      return true;
    }
    default: return false;
  }
}

namespace {

// Moving and sizing by keyboard have no place on these desktops: the window manager does it.
bool offered(UINT id) { return id != SC_MOVE && id != SC_SIZE; }

// One item of a layer menu as a Qt action: its text, its check mark and greyed state; when
// triggered it is chosen on the layer.
QAction* make_action(QObject* owner, HMENU source, int i, HWND top, bool system) {
  const UINT state = GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
  const UINT id = GetMenuItemID(source, i);
  auto* a = new QAction(from_1251(menu_item_text(source, static_cast<UINT>(i), MF_BYPOSITION)), owner);
  // The command id is kept in the action, where choose_from_system_menu looks it up.
  a->setData(id);
  a->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
  a->setCheckable((state & MF_CHECKED) != 0);
  a->setChecked((state & MF_CHECKED) != 0);
  // The action is the connection's context, so the connection ends when the menu deletes the
  // action.
  QObject::connect(a, &QAction::triggered, a, [top, id, system] {
    choose_menu_item(top, id, system);
    settle(top);
  });
  return a;
}

// Submenus are built recursively. In the system menu, move and size items are left out.
void add_items(QMenu& menu, HMENU source, HWND top, bool system) {
  const int count = GetMenuItemCount(source);
  for (int i = 0; i < count; ++i) {
    const UINT state = GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      menu.addSeparator();
      continue;
    }
    const QString text = from_1251(menu_item_text(source, static_cast<UINT>(i), MF_BYPOSITION));
    if (state & MF_POPUP) {
      QMenu* sub = menu.addMenu(text);
      add_items(*sub, GetSubMenu(source, i), top, system);
      continue;
    }
    if (system && !offered(GetMenuItemID(source, i))) continue;
    menu.addAction(make_action(&menu, source, i, top, system));
  }
}

// Menu-bar items come first, then a separator, then the system menu if the window has WS_SYSMENU.
void build_menu(QMenu& menu, HWND top) {
  if (HMENU bar = GetMenu(top)) {
    add_items(menu, bar, top, false);
    menu.addSeparator();
  }
  if (GetWindowLong(top, GWL_STYLE) & WS_SYSMENU) add_items(menu, GetSystemMenu(top, FALSE), top, true);
}

}  // namespace

void show_system_menu(HWND top, QPoint at) {
  if (!top || !IsWindow(top) || !IsWindowEnabled(top)) return;
  QMenu menu;
  build_menu(menu, top);
  // exec runs a nested event loop until the menu closes.
  if (!menu.isEmpty()) menu.exec(at);
}

// Top-level separators are dropped, and a greyed popup disables its whole submenu.
void fill_menu_bar(QMenuBar& bar, HWND top) {
  bar.clear();
  HMENU source = GetMenu(top);
  const int count = source ? GetMenuItemCount(source) : 0;
  for (int i = 0; i < count; ++i) {
    const UINT state = GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    if (state & MF_POPUP) {
      QMenu* sub = bar.addMenu(from_1251(menu_item_text(source, static_cast<UINT>(i), MF_BYPOSITION)));
      sub->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
      add_items(*sub, GetSubMenu(source, i), top, false);
    } else {
      bar.addAction(make_action(&bar, source, i, top, false));
    }
  }
}

// The search is breadth-first over the built menu: top-level actions come before submenu ones, and
// menu-bar items before system-menu items. The first enabled action with the id is triggered. A
// disabled match, or an id with no action such as move or size, gives false.
bool choose_from_system_menu(HWND top, UINT id) {
  QMenu menu;
  build_menu(menu, top);
  QList<QAction*> pending = menu.actions();
  while (!pending.isEmpty()) {
    QAction* a = pending.takeFirst();
    if (a->menu()) pending += a->menu()->actions();
    else if (!a->isSeparator() && a->data().toUInt() == id && a->isEnabled()) {
      a->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace platform::qt

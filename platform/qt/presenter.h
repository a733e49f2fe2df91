// The Qt backend's picture of the layer: one widget per layer window, brought up to date
// from the layer's state.
//
// The layer notifies changes with its lock held, possibly from any thread; the presenter
// only notes them there. The widgets are updated later on the GUI thread (sync), where the
// presenter reads the layer through its public calls (GetWindowText, LB_GETTEXT, BM_GETCHECK,
// ...), never while the layer's lock is held. Input reaches the layer through the input
// filter (input_filter.cpp), never through widget state.
#pragma once

#include <QEventLoop>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "qt/gdi_replay.h"
#include "window/backend.h"

namespace platform::qt {

enum class ViewKind {
  Frame,       // a top-level window or dialog: its own drawing, children on top
  MessageBox,  // the platform's message box dialog, shown as a QMessageBox
  Canvas,      // a child window of a program's class: its own drawing
  PushButton,
  CheckBox,
  RadioButton,
  GroupBox,
  Label,
  Icon,
  StaticRect,
  LineEdit,
  TextEdit,
  ListBox,
  OwnerList,  // owner-drawn list box: the owner's drawing
  ComboBox,
  Inner,  // a window shown by its parent's widget (a combo's edit, a message box's buttons)
};

struct View {
  HWND hwnd = 0;
  ViewKind kind = ViewKind::Canvas;
  QPointer<QWidget> widget;
  QPointer<QWidget> focus_widget;  // takes the keyboard focus (a combo's line edit)
  double sx = 1.0, sy = 1.0;       // layer pixels to widget pixels (dialog-font scale)
  Replay replay;
  std::vector<std::string> items;  // list and combo lines as last shown
  bool layer_draws_items = false;  // an owner-drawn list the layer paints itself
  // A top-level window's menu bar, above its client area: the widget is that much taller and
  // the client area (its drawing and its children) starts below it.
  QPointer<QMenuBar> menu_bar;
  int menu_height = 0;
};

// Where a window's client area starts in its widget (below a menu bar).
int client_top(const View& v);

class Presenter : public QObject {
 public:
  static Presenter& instance();

  // From the layer (its lock held, any thread).
  void note(HWND hwnd, win::Change what);
  void note_cursor(int stock_id);

  // GUI thread.
  void sync();
  View* view(HWND hwnd);
  // The layer window a widget (or one of its inner widgets) presents, or 0.
  HWND hwnd_of(const QObject* object) const;
  // The views of the top-level window holding `hwnd`, itself included.
  std::vector<View*> views_of_tree(HWND hwnd);
  // Everything of the top-level window holding `hwnd` is read again (after user input).
  void refresh_tree(HWND hwnd);
  // Ends the current wait of the message loop (input was delivered, the layer changed).
  void wake();
  void push_loop(QEventLoop* loop);
  void pop_loop();
  bool is_gui_thread() const;

 private:
  Presenter();
  void drop(HWND hwnd);
  View* ensure(HWND hwnd);
  void create_widget(View& v);
  void update_view(View& v);
  void update_geometry(View& v);
  void update_content(View& v);
  void update_menu_bar(View& v);
  void paint_owner_items(View& v);
  void apply_focus_and_activation();
  void apply_cursor();

  std::mutex mutex_;  // guards dirty_, cursor_, posted_
  std::map<HWND, unsigned> dirty_;
  int cursor_ = 0;
  int applied_cursor_ = 0;
  bool posted_ = false;

  std::map<HWND, View> views_;
  std::vector<QEventLoop*> loops_;
  bool syncing_ = false;
};

// A top-level window's widget shows its client area. The widget geometry (screen pixels, the
// dialog-font scale applied to the size) of a window's client area, and the window rectangle
// of the layer that puts the client area at a widget geometry.
QRect client_geometry(HWND top, double sx, double sy);
RECT window_rect_for(HWND top, const QRect& client, double sx, double sy);

// Bits of the dirty map.
constexpr unsigned bit(win::Change c) { return 1u << static_cast<unsigned>(c); }

}  // namespace platform::qt

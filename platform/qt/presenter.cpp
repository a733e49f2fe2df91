// The presenter: layer windows to widgets. See presenter.h for the threading rule.
#include "qt/presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QThread>
#include <QWindow>
#include <cmath>

#include "dialogs/dialog_manager.h"
#include "platform/automation.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "qt/dialog_font.h"
#include "qt/input_filter.h"
#include "qt/text.h"
#include "qt/widgets.h"

namespace platform::qt {
namespace {

// Name of the Qt property that tags a widget with its window's handle, stored as an unsigned int;
// hwnd_of reads it back, and a combo's line edit carries its edit child's handle under the same
// name.
const char* const kHwndProperty = "ulmex_hwnd";

// The style bits are read raw and cast to DWORD, so every mask test below works on the full style.
DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool is_child(HWND h) { return (style_of(h) & WS_CHILD) != 0; }
// Climbs parents only while the window has WS_CHILD; the first window without it is the top-level.
// A child with no parent ends the climb at 0.
HWND top_level_of(HWND h) {
  while (h && is_child(h)) h = GetParent(h);
  return h;
}

// The platform's own message box (MessageBox builds it absolutely placed, its text a
// no-prefix static with the id MB_TEXT_ID). Dialog templates use the same id, -1, for their
// plain labels: such a dialog is not a message box.
bool is_message_box(HWND h) {
  // GetDlgItem finds a template's -1 label as well, so the class, DS_ABSALIGN and SS_NOPREFIX
  // tests must all hold before a window counts as a message box.
  HWND text = GetDlgItem(h, MB_TEXT_ID);
  return is_dialog(h) && (style_of(h) & DS_ABSALIGN) && text && window_class_name(text) == "STATIC" &&
         (style_of(text) & SS_NOPREFIX);
}

// Asks for the line's length first and allocates one byte more for the terminator, then trims to
// the count really copied. A negative or zero length, or a failed copy, gives an empty string; for
// example, a length of 5 gives a 6-byte buffer trimmed back to 5.
std::string list_text(HWND h, bool combo, int i) {
  const LRESULT len = SendMessage(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (len <= 0) return {};
  std::string s(static_cast<size_t>(len) + 1, '\0');
  const LRESULT got = SendMessage(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                                  reinterpret_cast<LPARAM>(s.data()));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

// Lines of a control's text: the platform separates them with CR LF.
QString lines_of(const std::string& bytes) {
  // The bytes are decoded with from_1251 first, so the CR LF pairs are found in the decoded text.
  QString t = from_1251(bytes);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t;
}

// The icon child's text is a resource name, and the three names tested map to Qt's icons. Any
// other name falls back to Information, and a box without an icon child shows none.
QMessageBox::Icon message_icon(HWND box) {
  HWND icon = GetDlgItem(box, MB_ICON_ID);
  if (!icon) return QMessageBox::NoIcon;
  const std::string name = window_text(icon);  // "#32513" .. "#32516"
  if (name == "#32513") return QMessageBox::Critical;
  if (name == "#32514") return QMessageBox::Question;
  if (name == "#32515") return QMessageBox::Warning;
  return QMessageBox::Information;
}

// Top-level windows become frames or message boxes. A message box's children are only its buttons
// or Inner parts, which the QMessageBox shows itself, and a combo box's children are all Inner.
// Other windows are chosen by class and style; an unknown button type or class becomes a Canvas
// that shows the layer's drawing.
ViewKind kind_of(HWND h, const View* parent) {
  if (!is_child(h)) return is_message_box(h) ? ViewKind::MessageBox : ViewKind::Frame;
  const std::string cls = window_class_name(h);
  const DWORD style = style_of(h);
  if (parent && parent->kind == ViewKind::MessageBox)
    return cls == "BUTTON" ? ViewKind::PushButton : ViewKind::Inner;
  if (parent && parent->kind == ViewKind::ComboBox) return ViewKind::Inner;
  if (cls == "BUTTON") {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: return ViewKind::PushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: return ViewKind::CheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return ViewKind::RadioButton;
      case BS_GROUPBOX: return ViewKind::GroupBox;
      default: return ViewKind::Canvas;
    }
  }
  if (cls == "STATIC") {
    // Icons and the text styles get their own kinds; every other static type (rectangles, frames
    // and the rest) becomes a StaticRect.
    switch (style & SS_TYPEMASK) {
      case SS_ICON: return ViewKind::Icon;
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
      case SS_SIMPLE:
      case SS_LEFTNOWORDWRAP: return ViewKind::Label;
      default: return ViewKind::StaticRect;
    }
  }
  if (cls == "EDIT") return (style & ES_MULTILINE) ? ViewKind::TextEdit : ViewKind::LineEdit;
  // Either owner-draw style makes the list an OwnerList, which is a canvas whose lines the owner
  // draws.
  if (cls == "LISTBOX")
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) ? ViewKind::OwnerList : ViewKind::ListBox;
  if (cls == "COMBOBOX") return ViewKind::ComboBox;
  return ViewKind::Canvas;
}

// The scale of a window's top-level dialog: the layer's fixed base units to the real font's.
void scale_of(HWND h, double& sx, double& sy) {
  // Both factors stay 1.0 when the top-level has no dialog state. For example, a real base x of 12
  // against the layer's 6 gives sx 2, so a 50-pixel-wide control is shown 100 wide.
  sx = sy = 1.0;
  HWND top = top_level_of(h);
  const dialogs::DialogState* s = dialogs::state_of(top);
  if (!s || s->base_x != 6) return;  // the system font keeps the layer's pixels
  const BaseUnits real = dialog_base_units();
  sx = real.x / s->base_x;
  sy = real.y / s->base_y;
}

// lround takes the nearest integer, with halves away from zero: 25 at a scale of 1.5 is 37.5,
// which becomes 38.
int scaled(int v, double s) { return static_cast<int>(std::lround(v * s)); }

// The window manager's decorations as the window's style asks for them: a caption only with
// WS_CAPTION (the input box draws its own), its buttons by WS_SYSMENU and the boxes.
Qt::WindowFlags frame_flags(HWND h) {
  // CustomizeWindowHint turns off Qt's default decorations, so only the hints added here appear.
  // WS_CAPTION is two style bits, so both must be set for a title.
  const DWORD style = style_of(h);
  Qt::WindowFlags f = (is_dialog(h) ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
  if ((style & WS_CAPTION) == WS_CAPTION) f |= Qt::WindowTitleHint;
  if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
  if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
  return f;
}

}  // namespace

// The origin stays in the layer's unscaled screen coordinates and only the size is scaled. Each
// side is at least 1, so an empty client area still gives a valid rectangle.
QRect client_geometry(HWND top, double sx, double sy) {
  RECT client{};
  GetClientRect(top, &client);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  return QRect(origin.x, origin.y, std::max(scaled(client.right, sx), 1), std::max(scaled(client.bottom, sy), 1));
}

// This is the inverse of client_geometry. The left and top edges remove the frame's offset between
// the window origin and the client origin, and the size is unscaled and then given back the
// frame's extra width and height. Example: window left 100, client origin 108 and Qt client x 208
// give a left of 200; a client width of 300 at sx 1.5 gives 200, plus a 16-pixel frame, so 216.
RECT window_rect_for(HWND top, const QRect& client, double sx, double sy) {
  RECT window{}, inner{};
  GetWindowRect(top, &window);
  GetClientRect(top, &inner);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  const int left = client.x() - (origin.x - window.left), top_edge = client.y() - (origin.y - window.top);
  const int width = static_cast<int>(std::lround(client.width() / sx)) + (window.right - window.left - inner.right);
  const int height = static_cast<int>(std::lround(client.height() / sy)) + (window.bottom - window.top - inner.bottom);
  return RECT{left, top_edge, left + width, top_edge + height};
}

namespace {

// Set while the backend itself asks an owner to draw list lines: the drawing it causes is
// its own, not a sign that the layer paints the list.
thread_local bool t_drawing_items = false;

}  // namespace

// The instance is never deleted, so no destructor runs at exit.
Presenter& Presenter::instance() {
  static Presenter* p = new Presenter;  // lives as long as the process, as QApplication does
  return *p;
}

Presenter::Presenter() = default;

// sync works only on the thread that owns qApp.
bool Presenter::is_gui_thread() const { return QThread::currentThread() == qApp->thread(); }

// This can be called from any thread. Change bits gather per window under the mutex, and only one
// queued sync is posted until sync clears posted_. Painted notes raised while the backend draws
// list lines are dropped, so they never mark the list as painted by the layer.
void Presenter::note(HWND hwnd, win::Change what) {
  if (t_drawing_items && what == win::Change::Painted) return;
  std::lock_guard g(mutex_);
  dirty_[hwnd] |= bit(what);
  if (posted_) return;
  posted_ = true;
  // The queued lambda runs sync on the GUI thread; wake then quits the innermost nested loop so
  // that whoever waits in it checks again.
  QMetaObject::invokeMethod(
      this,
      [this] {
        sync();
        wake();
      },
      Qt::QueuedConnection);
}

// Only stored here; apply_cursor reads it during the next sync.
void Presenter::note_cursor(int stock_id) {
  std::lock_guard g(mutex_);
  cursor_ = stock_id;
}

View* Presenter::view(HWND hwnd) {
  auto it = views_.find(hwnd);
  return it == views_.end() ? nullptr : &it->second;
}

// Walks up the QObject parents to the first object carrying the handle property. The walk stops
// after a top-level widget, so a widget never resolves to its owner window's handle. It returns 0
// when nothing is tagged.
HWND Presenter::hwnd_of(const QObject* object) const {
  for (const QObject* o = object; o; o = o->parent()) {
    const QVariant v = o->property(kHwndProperty);
    if (v.isValid()) return static_cast<HWND>(v.toUInt());
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
  }
  return 0;
}

// Nested event loops form a stack, and wake quits only the top one; with an empty stack it does
// nothing.
void Presenter::push_loop(QEventLoop* loop) { loops_.push_back(loop); }
void Presenter::pop_loop() { loops_.pop_back(); }
void Presenter::wake() {
  if (!loops_.empty()) loops_.back()->quit();
}

// This is a linear scan of every view, with top_level_of computed for each one.
std::vector<View*> Presenter::views_of_tree(HWND hwnd) {
  const HWND top = top_level_of(hwnd);
  std::vector<View*> out;
  for (auto& [h, v] : views_)
    if (top_level_of(h) == top) out.push_back(&v);
  return out;
}

// Marks every view sharing the top-level as Text-dirty, so the next sync reads the whole tree
// again. It does not post a sync; the combo handler calls sync itself.
void Presenter::refresh_tree(HWND hwnd) {
  HWND top = top_level_of(hwnd);
  std::lock_guard g(mutex_);
  for (auto& [h, v] : views_)
    if (top_level_of(h) == top) dirty_[h] |= bit(win::Change::Text);
}

// Inner views borrow their parent's widget or a combo's line edit, and a message box owns its
// buttons, so those widgets are left alone. deleteLater defers the deletion in case the widget is
// still inside one of its own events.
void Presenter::drop(HWND hwnd) {
  auto it = views_.find(hwnd);
  if (it == views_.end()) return;
  if (QWidget* w = it->second.widget) {
    if (it->second.kind != ViewKind::Inner && it->second.kind != ViewKind::PushButton) {
      w->hide();
      w->deleteLater();
    } else if (it->second.kind == ViewKind::PushButton && !qobject_cast<QMessageBox*>(w->window())) {
      w->hide();
      w->deleteLater();
    }
  }
  views_.erase(it);
}

View* Presenter::ensure(HWND hwnd) {
  // A view whose widget has been deleted is erased and built again.
  if (View* v = view(hwnd); v && v->widget) return v;
  views_.erase(hwnd);
  // Parents are ensured first, recursively, so the child's widget can be given its Qt parent; if a
  // parent cannot be built, its child is not built either.
  HWND parent = is_child(hwnd) ? GetParent(hwnd) : 0;
  View* pv = parent ? ensure(parent) : nullptr;
  if (parent && !pv) return nullptr;
  View& v = views_[hwnd];
  v.hwnd = hwnd;
  v.kind = kind_of(hwnd, pv);
  create_widget(v);
  if (!v.widget) {
    views_.erase(hwnd);
    return nullptr;
  }
  v.widget->setProperty(kHwndProperty, static_cast<uint>(hwnd));
  if (v.kind == ViewKind::MessageBox) {
    // The box's buttons go in before it shows: a QMessageBox shown without buttons adds an OK.
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ensure(c);
  }
  // A new view is filled at once, which is why sync calls update_view only on views that already
  // existed.
  update_view(v);
  return &v;
}

void Presenter::create_widget(View& v) {
  const HWND h = v.hwnd;
  View* pv = is_child(h) ? view(GetParent(h)) : nullptr;
  QWidget* parent = pv ? pv->widget.data() : nullptr;
  switch (v.kind) {
    case ViewKind::Frame: {
      // A frame's widget has no Qt parent and is a top-level window; CanvasWidget shows the
      // layer's drawing.
      auto* w = new CanvasWidget(h, nullptr);
      w->setWindowFlags(frame_flags(h));
      if (is_dialog(h)) w->setFont(dialog_font());
      v.widget = w;
      break;
    }
    case ViewKind::MessageBox: {
      auto* box = new QMessageBox();
      box->setWindowFlags(frame_flags(h));
      box->setFont(dialog_font());
      box->setTextFormat(Qt::PlainText);
      v.widget = box;
      break;
    }
    case ViewKind::Canvas:
    case ViewKind::OwnerList: v.widget = new CanvasWidget(h, parent); break;
    case ViewKind::PushButton:
      if (auto* box = pv ? qobject_cast<QMessageBox*>(pv->widget.data()) : nullptr) {
        // The box itself creates and owns the button, with mnemonics stripped from its text, and
        // lays it out.
        v.widget = box->addButton(strip_mnemonics(from_1251(window_text(h))), QMessageBox::ActionRole);
      } else {
        v.widget = new QPushButton(parent);
      }
      break;
    case ViewKind::CheckBox: v.widget = new QCheckBox(parent); break;
    case ViewKind::RadioButton: {
      auto* r = new QRadioButton(parent);
      r->setAutoExclusive(false);  // the layer keeps the group's state
      v.widget = r;
      break;
    }
    case ViewKind::GroupBox: v.widget = new QGroupBox(parent); break;
    case ViewKind::Label:
    case ViewKind::Icon: v.widget = new QLabel(parent); break;
    case ViewKind::StaticRect: {
      auto* f = new QFrame(parent);
      v.widget = f;
      break;
    }
    case ViewKind::LineEdit: v.widget = new QLineEdit(parent); break;
    case ViewKind::TextEdit: v.widget = new QPlainTextEdit(parent); break;
    case ViewKind::ListBox: v.widget = new QListWidget(parent); break;
    case ViewKind::ComboBox: {
      auto* c = new QComboBox(parent);
      // The low two style bits give the combo type: drop-down and simple combos are editable, and
      // a drop-down list is not.
      const DWORD type = style_of(h) & 3;
      c->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
      if (c->lineEdit()) {
        v.focus_widget = c->lineEdit();
        // Tagging the line edit with the edit child's handle lets hwnd_of map typing there to that
        // child.
        if (HWND edit = GetDlgItem(h, CB_EDIT_ID)) c->lineEdit()->setProperty(kHwndProperty, static_cast<uint>(edit));
      }
      // Picking a line in the open list is the user's choice of that line.
      QObject::connect(c, &QComboBox::activated, c, [h](int index) {
        user::click_item(h, index);
        // The choice can change other controls of the dialog, so the whole tree is marked and
        // synced at once instead of waiting for a queued note.
        Presenter::instance().refresh_tree(h);
        Presenter::instance().sync();
        Presenter::instance().wake();
      });
      v.widget = c;
      break;
    }
    case ViewKind::Inner:
      if (pv && pv->kind == ViewKind::ComboBox) {
        // The edit child maps to the combo's line edit, or to the combo itself when it is not
        // editable.
        v.widget = static_cast<QComboBox*>(pv->widget.data())->lineEdit();
        if (!v.widget) v.widget = pv->widget;
      } else {
        v.widget = parent;  // a message box's text and icon: shown by the box itself
      }
      break;
  }
  if (!v.widget) return;
  if (v.kind == ViewKind::GroupBox || v.kind == ViewKind::Label || v.kind == ViewKind::StaticRect ||
      v.kind == ViewKind::Icon) {
    // Group boxes and labels lie under other controls: clicks go through to them.
    v.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Lowering puts the group box below its sibling controls, so it never covers the controls
    // drawn inside it.
    if (v.kind == ViewKind::GroupBox) v.widget->lower();
  }
  if (!is_child(h)) {
    // Closing must not delete the widget; only drop does, once the window is destroyed.
    v.widget->setAttribute(Qt::WA_DeleteOnClose, false);
    v.widget->installEventFilter(qApp);  // window events reach the input filter
    // An owned window becomes a transient of its owner's window. The winId calls create the native
    // windows so that windowHandle is not null.
    if (HWND owner = GetWindow(h, GW_OWNER)) {
      if (View* ov = ensure(owner); ov && ov->widget) {
        v.widget->winId();
        ov->widget->winId();
        if (v.widget->windowHandle() && ov->widget->windowHandle())
          v.widget->windowHandle()->setTransientParent(ov->widget->windowHandle());
      }
    }
  }
}

void Presenter::update_geometry(View& v) {
  if (v.kind == ViewKind::Inner) return;
  if (v.kind == ViewKind::PushButton && qobject_cast<QMessageBox*>(v.widget->window()) &&
      v.widget->window() != v.widget.data())
    return;  // the message box lays out its own buttons
  // The scale is read again on every update, so a change of dialog font shows at the next sync.
  scale_of(v.hwnd, v.sx, v.sy);
  RECT r{};
  GetWindowRect(v.hwnd, &r);
  if (!is_child(v.hwnd)) {
    if (v.kind == ViewKind::MessageBox) {
      // A message box is only moved; QMessageBox sizes itself to its text and buttons.
      v.widget->move(r.left, r.top);
      return;
    }
    // The widget is the client area and the menu bar above it: the desktop draws the caption
    // and frame around them.
    const QRect want = client_geometry(v.hwnd, v.sx, v.sy).adjusted(0, -v.menu_height, 0, 0);
    if (v.widget->geometry() != want) v.widget->setGeometry(want);
    if (v.menu_bar) v.menu_bar->setGeometry(0, 0, want.width(), v.menu_height);
    return;
  }
  // The child's window rectangle becomes parent-client coordinates.
  const int w = scaled(r.right - r.left, v.sx), hgt = scaled(r.bottom - r.top, v.sy);
  POINT origin{r.left, r.top};
  ScreenToClient(GetParent(v.hwnd), &origin);
  const View* parent = view(GetParent(v.hwnd));
  // The parent's menu height is unscaled here because the whole origin is scaled next. Example: a
  // 24-pixel bar at sy 1.5 adds 16, which scales back to 24.
  origin.y += parent ? static_cast<int>(std::lround(client_top(*parent) / v.sy)) : 0;
  int height = hgt;
  // A combo's layer rectangle also covers its dropped list, so the height is capped at what the
  // QComboBox needs.
  if (v.kind == ViewKind::ComboBox) height = std::min(hgt, v.widget->sizeHint().height());
  const QRect want(scaled(origin.x, v.sx), scaled(origin.y, v.sy), std::max(w, 1), std::max(height, 1));
  if (v.widget->geometry() != want) v.widget->setGeometry(want);
}

void Presenter::update_content(View& v) {
  const HWND h = v.hwnd;
  const DWORD style = style_of(h);
  const QString text = from_1251(window_text(h));
  switch (v.kind) {
    case ViewKind::Frame:
      v.widget->setWindowTitle(text);
      update_menu_bar(v);
      v.widget->update();
      break;
    case ViewKind::MessageBox: {
      auto* box = static_cast<QMessageBox*>(v.widget.data());
      box->setWindowTitle(text);
      if (HWND t = GetDlgItem(h, MB_TEXT_ID)) box->setText(lines_of(window_text(t)));
      box->setIcon(message_icon(h));
      break;
    }
    case ViewKind::Canvas: v.widget->update(); break;
    case ViewKind::PushButton: {
      auto* b = static_cast<QPushButton*>(v.widget.data());
      b->setText(text);
      // Inside a message box the box chooses its own default button.
      if (!qobject_cast<QMessageBox*>(b->window())) b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      break;
    }
    case ViewKind::CheckBox: {
      auto* c = static_cast<QCheckBox*>(v.widget.data());
      c->setText(text);
      const DWORD type = style & BS_TYPEMASK;
      c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      const LRESULT state = SendMessage(h, BM_GETCHECK, 0, 0);
      // The check state maps to the three Qt states; any other value shows as unchecked.
      c->setCheckState(state == BST_CHECKED ? Qt::Checked
                       : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
      break;
    }
    case ViewKind::RadioButton: {
      auto* r = static_cast<QRadioButton*>(v.widget.data());
      r->setText(text);
      r->setChecked(SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    }
    case ViewKind::GroupBox: static_cast<QGroupBox*>(v.widget.data())->setTitle(strip_mnemonics(text)); break;
    case ViewKind::Label: {
      auto* l = static_cast<QLabel*>(v.widget.data());
      l->setTextFormat(Qt::PlainText);
      // With SS_NOPREFIX ampersands are shown as written; otherwise mnemonics are stripped.
      l->setText((style & SS_NOPREFIX) ? lines_of(window_text(h)) : strip_mnemonics(lines_of(window_text(h))));
      const DWORD type = style & SS_TYPEMASK;
      l->setAlignment(Qt::AlignTop | (type == SS_CENTER  ? Qt::AlignHCenter
                                      : type == SS_RIGHT ? Qt::AlignRight
                                                         : Qt::AlignLeft));
      // Only SS_LEFT, SS_CENTER and SS_RIGHT wrap; SS_SIMPLE and SS_LEFTNOWORDWRAP stay on one
      // line.
      l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
      break;
    }
    case ViewKind::Icon: {
      const QImage img = object_image(static_cast<HICON>(SendMessage(h, STM_GETICON, 0, 0)));
      static_cast<QLabel*>(v.widget.data())->setPixmap(QPixmap::fromImage(img));
      break;
    }
    case ViewKind::StaticRect: {
      auto* f = static_cast<QFrame*>(v.widget.data());
      const DWORD type = style & SS_TYPEMASK;
      // Frame types draw only a plain box outline with no fill; rectangle types fill the
      // background instead. Grey is used for the grey types and for any other static type.
      const bool frame = type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME;
      f->setFrameStyle(frame ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
      QPalette pal = f->palette();
      const QColor c = (type == SS_BLACKRECT || type == SS_BLACKFRAME) ? Qt::black
                       : (type == SS_WHITERECT || type == SS_WHITEFRAME) ? Qt::white
                                                                         : Qt::gray;
      pal.setColor(QPalette::Window, c);
      pal.setColor(QPalette::WindowText, c);
      f->setPalette(pal);
      f->setAutoFillBackground(!frame);
      break;
    }
    case ViewKind::LineEdit: {
      auto* e = static_cast<QLineEdit*>(v.widget.data());
      // Text is set only when it differs, because setText resets the cursor and selection, which
      // are then taken from EM_GETSEL.
      if (e->text() != text) e->setText(text);
      e->setEchoMode((style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
      e->setReadOnly((style & ES_READONLY) != 0);
      e->setAlignment((style & ES_CENTER) ? Qt::AlignHCenter : (style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
      DWORD start = 0, end = 0;
      SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      // An empty selection puts the cursor at its end offset.
      if (end > start) e->setSelection(static_cast<int>(start), static_cast<int>(end - start));
      else e->setCursorPosition(static_cast<int>(end));
      break;
    }
    case ViewKind::TextEdit: {
      auto* e = static_cast<QPlainTextEdit*>(v.widget.data());
      const QString lines = lines_of(window_text(h));
      if (e->toPlainText() != lines) e->setPlainText(lines);
      e->setReadOnly((style & ES_READONLY) != 0);
      break;
    }
    case ViewKind::ListBox: {
      auto* l = static_cast<QListWidget*>(v.widget.data());
      // An error count below zero counts as 0. v.items caches each line's bytes: extra rows are
      // removed from the end and only changed lines are rewritten.
      const int count = static_cast<int>(std::max<LRESULT>(0, SendMessage(h, LB_GETCOUNT, 0, 0)));
      v.items.resize(static_cast<size_t>(count));
      while (l->count() > count) delete l->takeItem(l->count() - 1);
      for (int i = 0; i < count; ++i) {
        std::string line = list_text(h, false, i);
        if (i < l->count() && v.items[static_cast<size_t>(i)] == line) continue;
        v.items[static_cast<size_t>(i)] = line;
        if (i < l->count()) l->item(i)->setText(from_1251(line));
        else l->addItem(from_1251(line));
      }
      const int sel = static_cast<int>(SendMessage(h, LB_GETCURSEL, 0, 0));
      // An error index of -1 clears the current row.
      l->setCurrentRow(sel);
      const int top = static_cast<int>(SendMessage(h, LB_GETTOPINDEX, 0, 0));
      // The layer's top index is scrolled to the top of the view when it is in range.
      if (top >= 0 && top < count) l->scrollToItem(l->item(top), QAbstractItemView::PositionAtTop);
      break;
    }
    case ViewKind::OwnerList: v.widget->update(); break;
    case ViewKind::ComboBox: {
      auto* c = static_cast<QComboBox*>(v.widget.data());
      // Signals are blocked so that clear and setCurrentIndex never reach the activated handler.
      const QSignalBlocker block(c);
      const int count = static_cast<int>(std::max<LRESULT>(0, SendMessage(h, CB_GETCOUNT, 0, 0)));
      std::vector<std::string> items;
      items.reserve(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) items.push_back(list_text(h, true, i));
      // Any difference rebuilds the whole list; an unchanged list keeps its items.
      if (items != v.items) {
        c->clear();
        for (const auto& s : items) c->addItem(from_1251(s));
        v.items = std::move(items);
      }
      c->setCurrentIndex(static_cast<int>(SendMessage(h, CB_GETCURSEL, 0, 0)));
      if (c->lineEdit()) {
        HWND edit = GetDlgItem(h, CB_EDIT_ID);
        // The edit child's text is shown when it exists; otherwise the combo's own text is shown.
        const QString shown = from_1251(window_text(edit ? edit : h));
        if (c->lineEdit()->text() != shown) c->lineEdit()->setText(shown);
      }
      break;
    }
    case ViewKind::Inner:
      // An Inner part is shown by its parent, so the parent's content is refreshed instead.
      if (View* pv = view(GetParent(h))) {
        if (pv->kind == ViewKind::ComboBox) update_content(*pv);
        else if (pv->kind == ViewKind::MessageBox) update_content(*pv);
      }
      break;
  }
}

void Presenter::update_menu_bar(View& v) {
  // A bar exists exactly while GetMenu returns a menu; it is refilled on every content update, and
  // deleting it nulls v.menu_bar.
  const bool wants = GetMenu(v.hwnd) != 0;
  if (!wants && !v.menu_bar) return;
  const int old_height = v.menu_height;
  if (!wants) {
    delete v.menu_bar.data();
    v.menu_height = 0;
  } else {
    if (!v.menu_bar) {
      v.menu_bar = new QMenuBar(v.widget);
      v.menu_bar->setNativeMenuBar(false);  // in the window, where the layer's bar is
    }
    fill_menu_bar(*v.menu_bar, v.hwnd);
    v.menu_height = v.menu_bar->sizeHint().height();
    v.menu_bar->show();
  }
  // A change of height moves the client area, so the frame and its direct children are placed
  // again.
  if (v.menu_height != old_height) {
    update_geometry(v);
    for (auto& [h, child] : views_)
      if (child.widget && is_child(h) && GetParent(h) == v.hwnd) update_geometry(child);
  }
}

// Only frames carry a menu bar above their client area.
int client_top(const View& v) { return v.kind == ViewKind::Frame ? v.menu_height : 0; }

void Presenter::update_view(View& v) {
  if (!v.widget) return;
  // Geometry comes before content, and update_content can change the menu height and place the
  // frame again.
  update_geometry(v);
  update_content(v);
  if (v.kind == ViewKind::Inner) return;
  const DWORD style = style_of(v.hwnd);
  v.widget->setEnabled((style & WS_DISABLED) == 0);
  if (is_child(v.hwnd)) {
    // A message box's buttons are shown by the box itself.
    if (!qobject_cast<QMessageBox*>(v.widget->window()) || v.kind != ViewKind::PushButton)
      v.widget->setVisible((style & WS_VISIBLE) != 0);
    return;
  }
  const bool visible = (style & WS_VISIBLE) != 0;
  // States are tested in order: hidden, minimised, maximised, then normal. After showNormal the
  // geometry is set again, because restoring can put the window back at another place.
  if (!visible) {
    if (v.widget->isVisible()) v.widget->hide();
  } else if (IsIconic(v.hwnd)) {
    if (!v.widget->isMinimized()) v.widget->showMinimized();
  } else if (IsZoomed(v.hwnd)) {
    if (!v.widget->isMaximized()) v.widget->showMaximized();
  } else if (!v.widget->isVisible() || v.widget->isMinimized() || v.widget->isMaximized()) {
    v.widget->showNormal();
    update_geometry(v);
  }
}

// An owner-drawn list the layer does not paint: the owner is asked for each visible line
// with WM_DRAWITEM, on a device context of the list, as the platform's list box does.
void Presenter::paint_owner_items(View& v) {
  // Skipped once a Painted-only note shows the layer paints this list itself. The owner is the
  // parent, and a hidden list is not drawn.
  if (v.layer_draws_items) return;
  const HWND list = v.hwnd;
  HWND owner = GetParent(list);
  if (!owner || !IsWindowVisible(list)) return;
  // While set, the Painted notes this drawing raises are dropped in note.
  t_drawing_items = true;
  RECT client{};
  GetClientRect(list, &client);
  HDC dc = GetDC(list);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
  const bool focused = GetFocus() == list;
  // Lines run from the top index until one starts below the client area.
  for (int i = std::max(0, static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0))); i < count; ++i) {
    DRAWITEMSTRUCT dis{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&dis.rcItem));
    if (dis.rcItem.top >= client.bottom) break;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    // ODS_FOCUS is set only on the selected line while the list has focus.
    dis.itemState = (i == sel ? ODS_SELECTED : 0) | (i == sel && focused ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(list) ? 0 : ODS_DISABLED);
    dis.hwndItem = list;
    dis.hDC = dc;
    dis.itemData = static_cast<uintptr_t>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    SendMessage(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    // The owner may destroy the list while drawing a line, so the loop stops and the device
    // context is released only if the list still exists.
    if (!IsWindow(list)) break;
  }
  if (IsWindow(list)) ReleaseDC(list, dc);
  t_drawing_items = false;
  // The view is looked up again before its widget is repainted.
  if (View* again = view(list); again && again->widget) again->widget->update();
}

void Presenter::apply_focus_and_activation() {
  if (View* a = view(GetActiveWindow()); a && a->widget && a->widget->isVisible() && !a->widget->isMinimized()) {
    if (QApplication::activeWindow() != a->widget.data()) {
      // Raising is skipped on Qt's offscreen platform.
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) a->widget->raise();
      a->widget->activateWindow();
    }
  }
  if (View* f = view(GetFocus()); f && f->widget) {
    QWidget* target = f->focus_widget ? f->focus_widget.data() : f->widget.data();
    // An Inner part takes focus only when it is a combo's line edit; a message box's text and icon
    // are never focused.
    if (f->kind == ViewKind::Inner && !qobject_cast<QLineEdit*>(target)) return;
    if (QApplication::focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
  }
}

void Presenter::apply_cursor() {
  int want;
  {
    std::lock_guard g(mutex_);
    want = cursor_;
  }
  if (want == applied_cursor_) return;
  // At most one override cursor is pushed here: the old one is restored before the new one is set.
  // Stock id 32514 is shown as Qt's wait cursor.
  if (applied_cursor_ == 32514) QApplication::restoreOverrideCursor();
  if (want == 32514) QApplication::setOverrideCursor(Qt::WaitCursor);
  applied_cursor_ = want;
}

void Presenter::sync() {
  // syncing_ stops re-entry when a widget call runs a nested sync, and any other thread returns at
  // once.
  if (syncing_ || !is_gui_thread()) return;
  syncing_ = true;
  // Reading the layer may change it (a list's owner draws its lines): a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    std::map<HWND, unsigned> batch;
    {
      std::lock_guard g(mutex_);
      // The dirty map is swapped out and posted_ cleared, so notes raised during this round post a
      // new sync. Whatever is still dirty after four rounds waits for that sync.
      batch.swap(dirty_);
      posted_ = false;
    }
    if (batch.empty()) break;
    // Destroyed windows are dropped first; windows that no longer exist or are remote are dropped
    // in the next loop.
    for (const auto& [h, bits] : batch)
      if (bits & bit(win::Change::Destroyed)) drop(h);
    for (const auto& [h, bits] : batch) {
      if (!IsWindow(h) || is_remote_window(h)) {
        drop(h);
        continue;
      }
      const bool existed = view(h) && view(h)->widget;
      View* v = ensure(h);
      if (!v) continue;
      // A Painted-only note marks an owner list as painted by the layer and just repaints the
      // widget.
      if (bits == bit(win::Change::Painted)) {
        if (v->kind == ViewKind::OwnerList) v->layer_draws_items = true;
        v->widget->update();
        continue;
      }
      if (existed) update_view(*v);
      // The owner draws an owner list's lines when the view is new, or after invalidation,
      // showing, geometry or text changes.
      if (v->kind == ViewKind::OwnerList &&
          (!existed || (bits & (bit(win::Change::Invalidated) | bit(win::Change::Show) | bit(win::Change::Geometry) |
                                bit(win::Change::Text)))))
        paint_owner_items(*v);
    }
  }
  // Activation, focus and the cursor are applied once, after the widgets are settled.
  apply_focus_and_activation();
  apply_cursor();
  syncing_ = false;
}

}  // namespace platform::qt

// The Qt 6 Widgets backend: the factory the layer loads, the wait of the message loop, and
// the hooks tests use to look at the widgets.
//
// One QApplication per process, made on the thread that first chose the backend (the GUI
// thread). The layer's message loop waits in wait(): on the GUI thread that runs Qt's event
// loop until a descriptor of the layer is readable (a posted message, a request of another
// process), the timeout passes, or the user's input reached the layer; other threads poll
// their descriptors as the headless backend does.
#include <poll.h>

#include <QApplication>
#include <QEventLoop>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "qt/font_measure.h"
#include "qt/input_filter.h"
#include "qt/presenter.h"
#include "qt/shell_qt.h"
#include "window/backend.h"

namespace platform::qt {
namespace {

void poll_fds(const int* fds, int count, int timeout_ms) {
  std::vector<pollfd> p;
  for (int i = 0; i < count; ++i)
    if (fds[i] >= 0) p.push_back(pollfd{fds[i], POLLIN, 0});
  int rc;
  do {
    rc = ::poll(p.data(), p.size(), timeout_ms);
  } while (rc < 0 && errno == EINTR && timeout_ms < 0);
}

class QtBackend final : public win::Backend {
 public:
  QtBackend() {
    if (!QApplication::instance()) {
      // The program's own name: the desktop finds a window's entry (icon, name) by its window
      // class, "vantrel" and "Vantrel" for the notifier (StartupWMClass of its entry).
      static std::string program = program_invocation_short_name && *program_invocation_short_name
                                       ? program_invocation_short_name
                                       : "ulmex";
      static int argc = 1;
      static char* argv[] = {program.data(), nullptr};
      app_ = new QApplication(argc, argv);
      QString window_class = QString::fromLocal8Bit(program.c_str());
      window_class[0] = window_class[0].toUpper();
      QApplication::setApplicationName(window_class);
      QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(program.c_str()));
      QApplication::setQuitOnLastWindowClosed(false);
    }
    qApp->installEventFilter(new InputFilter(qApp));
    install_font_measure();
    install_shell_backend();
    install_desktop_backend();
  }

  const char* name() const override { return "qt"; }
  void window_changed(HWND hwnd, win::Change what) override { Presenter::instance().note(hwnd, what); }
  void cursor_changed(HCURSOR, int stock_id) override { Presenter::instance().note_cursor(stock_id); }

  void wait(const int* fds, int count, int timeout_ms) override {
    Presenter& p = Presenter::instance();
    if (!p.is_gui_thread()) {
      poll_fds(fds, count, timeout_ms);
      return;
    }
    p.sync();
    if (timeout_ms == 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      p.sync();
      return;
    }
    QEventLoop loop;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (int i = 0; i < count; ++i) {
      if (fds[i] < 0) continue;
      auto n = std::make_unique<QSocketNotifier>(fds[i], QSocketNotifier::Read);
      QObject::connect(n.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
      notifiers.push_back(std::move(n));
    }
    QTimer timer;
    if (timeout_ms > 0) {
      timer.setSingleShot(true);
      QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
      timer.start(timeout_ms);
    }
    p.push_loop(&loop);
    loop.exec();
    p.pop_loop();
    p.sync();
  }

 private:
  QApplication* app_ = nullptr;  // kept for the life of the process
};

QWidget* widget_of(HWND hwnd) {
  Presenter& p = Presenter::instance();
  p.sync();
  View* v = p.view(hwnd);
  return v ? v->widget.data() : nullptr;
}

QImage grab(HWND hwnd) {
  QWidget* w = widget_of(hwnd);
  if (!w) return {};
  QCoreApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The whole top-level window as the screen shows it, with the frame and caption the window
// manager draws: a display with a window manager is needed (under Xvfb, say). Waits until the
// window is shown and painted, and framed when it has a caption; a null image when it never is.
QImage grab_whole_window(HWND hwnd) {
  QWidget* w = widget_of(hwnd);
  if (!w) return {};
  QWidget* top = w->window();
  QScreen* screen = top->screen();
  if (!screen) return {};
  const bool captioned = top->windowFlags() & Qt::WindowTitleHint;
  auto ready = [&] {
    return top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed() &&
           (!captioned || top->frameGeometry() != top->geometry());
  };
  auto run_events = [](QElapsedTimer& t, int ms, const std::function<bool()>& done) {
    t.start();
    while (t.elapsed() < ms && !done()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(10);
    }
  };
  constexpr int kPatienceMs = 4000, kSettleMs = 150;
  QElapsedTimer timer;
  run_events(timer, kPatienceMs, ready);
  if (!ready() && top->isVisible() && captioned) {
    // Now and then a window shown while the window manager is busy with another stays
    // unframed; shown again, it is managed afresh.
    top->hide();
    top->show();
    run_events(timer, kPatienceMs, ready);
  }
  if (!ready()) {
    qWarning("window never shown framed: visible %d exposed %d framed %d", top->isVisible(),
             top->windowHandle() && top->windowHandle()->isExposed(), top->frameGeometry() != top->geometry());
    return {};
  }
  top->raise();
  run_events(timer, kSettleMs, [] { return false; });  // the frame and the widgets painted
  const QRect frame = top->frameGeometry();
  return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

void send_click(QWidget* w, QPoint at, bool twice) {
  const QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
  if (twice) {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QApplication::sendEvent(w, &release);
  }
}

}  // namespace
}  // namespace platform::qt

using namespace platform;

// Entry points of this shared object. The factory is what the layer looks up; the rest
// serve tests, which reach them with dlsym.
extern "C" {

__attribute__((visibility("default"))) win::Backend* ulmex_create_qt_backend() { return new qt::QtBackend; }

// Saves a picture of a window's widget (PNG); false when the window has no widget. On a
// display with a window manager the picture is of the whole top-level window, frame and
// caption included (false when the window manager never frames it).
__attribute__((visibility("default"))) bool ulmex_qt_save_screenshot(HWND hwnd, const char* path) {
  const bool on_display = QGuiApplication::platformName() == QLatin1String("xcb");
  const QImage img = on_display ? qt::grab_whole_window(hwnd) : qt::grab(hwnd);
  return !img.isNull() && img.save(QString::fromLocal8Bit(path));
}

// Pixels of a window's widget as 0xRRGGBB, row by row; answers false when there is no
// widget or the buffer is too small. *width and *height are always set.
__attribute__((visibility("default"))) bool ulmex_qt_grab(HWND hwnd, int* width, int* height, uint32_t* pixels,
                                                         size_t capacity) {
  const QImage img = qt::grab(hwnd);
  *width = img.width();
  *height = img.height();
  if (img.isNull() || static_cast<size_t>(img.width()) * img.height() > capacity) return false;
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) pixels[static_cast<size_t>(y) * img.width() + x] = line[x] & 0xFFFFFF;
  }
  return true;
}

// The Qt class name of the widget presenting a window ("QPushButton", ...), or "".
__attribute__((visibility("default"))) const char* ulmex_qt_widget_class(HWND hwnd) {
  QWidget* w = qt::widget_of(hwnd);
  return w ? w->metaObject()->className() : "";
}

// The widget's geometry (top-level: screen position; child: in its parent).
__attribute__((visibility("default"))) bool ulmex_qt_widget_geometry(HWND hwnd, int* x, int* y, int* w, int* h) {
  QWidget* widget = qt::widget_of(hwnd);
  if (!widget) return false;
  const QRect g = widget->geometry();
  *x = g.x();
  *y = g.y();
  *w = g.width();
  *h = g.height();
  return true;
}

// Chooses an item of a top-level window's system menu as the backend offers it.
__attribute__((visibility("default"))) bool ulmex_qt_choose_system_menu_item(HWND hwnd, UINT id) {
  return qt::choose_from_system_menu(hwnd, id);
}

// An item of a top-level window's menu bar as the QMenuBar shows it: -1 when the window has
// no bar or the bar no such item, else 1 | 2 when enabled | 4 when checked. `choose`
// triggers an enabled item, as a click on it does.
__attribute__((visibility("default"))) int ulmex_qt_menu_bar_item(HWND hwnd, UINT id, bool choose) {
  qt::widget_of(hwnd);  // brought up to date
  qt::View* v = qt::Presenter::instance().view(hwnd);
  if (!v || !v->menu_bar || !v->menu_bar->isVisible()) return -1;
  QList<QAction*> pending = v->menu_bar->actions();
  while (!pending.isEmpty()) {
    QAction* a = pending.takeFirst();
    if (a->menu()) {
      pending += a->menu()->actions();
      continue;
    }
    if (a->isSeparator() || a->data().toUInt() != id) continue;
    const int state = 1 | (a->isEnabled() ? 2 : 0) | (a->isChecked() ? 4 : 0);
    if (choose && a->isEnabled()) a->trigger();
    return state;
  }
  return -1;
}

// Input as Qt delivers it to the widgets (tests drive the backend with these, the way a
// user's mouse and keyboard would).
__attribute__((visibility("default"))) bool ulmex_qt_click(HWND hwnd) {
  QWidget* w = qt::widget_of(hwnd);
  if (!w) return false;
  qt::send_click(w, w->rect().center(), false);
  return true;
}

__attribute__((visibility("default"))) bool ulmex_qt_click_item(HWND hwnd, int index, bool twice) {
  qt::View* v = qt::Presenter::instance().view(hwnd);
  if (!v || !v->widget) return false;
  if (auto* list = qobject_cast<QListWidget*>(v->widget.data())) {
    if (index < 0 || index >= list->count()) return false;
    qt::send_click(list->viewport(), list->visualItemRect(list->item(index)).center(), twice);
    return true;
  }
  if (auto* combo = qobject_cast<QComboBox*>(v->widget.data())) {
    if (index < 0 || index >= combo->count()) return false;
    emit combo->activated(index);  // what the open list reports when the user picks a line
    return true;
  }
  RECT r{};
  if (SendMessage(hwnd, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return false;
  const QPoint at(static_cast<int>((r.left + 2) * v->sx), static_cast<int>((r.top + r.bottom) / 2.0 * v->sy));
  qt::send_click(v->widget, at, twice);
  return true;
}

// The mouse wheel turned by notches (positive: away from the user) over the window's widget.
__attribute__((visibility("default"))) bool ulmex_qt_wheel(HWND hwnd, int notches) {
  QWidget* w = qt::widget_of(hwnd);
  if (!w) return false;
  const QPointF at = QRectF(w->rect()).center();
  QWheelEvent wheel(at, QPointF(w->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  return true;
}

// A key pressed on the widget that has Qt's keyboard focus (else the layer's focus window's).
__attribute__((visibility("default"))) bool ulmex_qt_key(int qt_key, int modifiers, const char* utf8_text) {
  qt::Presenter::instance().sync();
  // The widget of the layer's focus window: on a display, the window manager activates a new
  // window a little later than the layer does, and Qt's focus follows it only then.
  qt::View* v = qt::Presenter::instance().view(GetFocus());
  QWidget* w = v ? (v->focus_widget ? v->focus_widget.data() : v->widget.data()) : nullptr;
  if (!w) w = QApplication::focusWidget();
  if (!w) return false;
  const QString text = QString::fromUtf8(utf8_text ? utf8_text : "");
  QKeyEvent press(QEvent::KeyPress, qt_key, Qt::KeyboardModifiers(modifiers), text);
  QKeyEvent release(QEvent::KeyRelease, qt_key, Qt::KeyboardModifiers(modifiers), text);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
  return true;
}

// Bits: 1 visible, 2 minimised, 4 enabled, 8 has Qt's keyboard focus (or its inner editor).
__attribute__((visibility("default"))) int ulmex_qt_widget_state(HWND hwnd) {
  QWidget* w = qt::widget_of(hwnd);
  if (!w) return -1;
  qt::View* v = qt::Presenter::instance().view(hwnd);
  QWidget* focus = v && v->focus_widget ? v->focus_widget.data() : w;
  return (w->isVisible() ? 1 : 0) | (w->isMinimized() ? 2 : 0) | (w->isEnabled() ? 4 : 0) |
         (QApplication::focusWidget() == focus ? 8 : 0);
}

}  // extern "C"

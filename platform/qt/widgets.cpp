// See widgets.h.
#include "qt/widgets.h"

#include <QPainter>

#include "qt/presenter.h"

namespace platform::qt {

// Qt skips erasing the background before each paint.
CanvasWidget::CanvasWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  View* v = Presenter::instance().view(hwnd_);
  // Without a view for hwnd_, nothing is painted.
  if (!v) return;
  // The replay renders at the widget's size less the client_top rows and is drawn below them.
  const int top = client_top(*v);
  v->replay.update(hwnd_, size() - QSize(0, top), v->sx, v->sy, devicePixelRatioF());
  p.drawImage(0, top, v->replay.image());
}

}  // namespace platform::qt

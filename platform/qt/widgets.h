// Widget classes of the Qt backend that need more than a stock Qt widget.
#pragma once

#include <QWidget>

#include "platform/window.h"

namespace platform::qt {

// A window that draws itself: shows the replay of its drawing record.
class CanvasWidget : public QWidget {
 public:
  CanvasWidget(HWND hwnd, QWidget* parent);
  HWND hwnd() const { return hwnd_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HWND hwnd_;
};

}  // namespace platform::qt

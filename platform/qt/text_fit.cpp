// What tests ask of a shown window: which texts do not fit the controls that show them. A
// widget's text (with a check box's indicator, a button's frame) is measured in the widget's
// font against the widget's rectangle; a text the layer drew is measured against its window's
// widget and against the box the layer measured for it. Hidden widgets and widgets another
// covers entirely (a message box's own) are left out.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <string>

#include "qt/presenter.h"
#include "qt/text.h"

namespace platform::qt {
namespace {

constexpr double kSlack = 0.5;  // sub-pixel rounding of the layout

std::string describe(const QString& text, const char* what, const QSizeF& need, const QSizeF& room) {
  return text.toStdString() + ": " + what + " needs " + std::to_string(need.width()) + "x" +
         std::to_string(need.height()) + ", has " + std::to_string(room.width()) + "x" +
         std::to_string(room.height()) + "\n";
}

bool fits(const QSizeF& need, const QSizeF& room) {
  return need.width() <= room.width() + kSlack && need.height() <= room.height() + kSlack;
}

void check_widget(const View& v, std::string& out) {
  QWidget* w = v.widget;
  const QFontMetricsF m(w->font());
  const QSizeF room = w->size();
  auto need_line = [&](const QString& text, double extra_width) {
    return QSizeF(m.horizontalAdvance(strip_mnemonics(text)) + extra_width, m.height());
  };
  QStyle* style = w->style();
  switch (v.kind) {
    case ViewKind::PushButton: {
      auto* b = static_cast<QPushButton*>(w);
      if (b->text().isEmpty()) break;
      // The label keeps the style's button margin from the frame.
      const QSizeF need = need_line(b->text(), style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w));
      if (!fits(need, room)) out += describe(b->text(), "button", need, room);
      break;
    }
    case ViewKind::CheckBox:
    case ViewKind::RadioButton: {
      auto* b = static_cast<QAbstractButton*>(w);
      const bool check = v.kind == ViewKind::CheckBox;
      const double indicator =
          style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
          style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
      const QSizeF need = need_line(b->text(), indicator);
      if (!fits(need, room)) out += describe(b->text(), check ? "check box" : "radio button", need, room);
      break;
    }
    case ViewKind::GroupBox: {
      auto* g = static_cast<QGroupBox*>(w);
      if (g->title().isEmpty()) break;
      const QSizeF need = need_line(g->title(), 0);
      if (!fits(need, room)) out += describe(g->title(), "group box", need, room);
      break;
    }
    case ViewKind::Label: {
      auto* l = static_cast<QLabel*>(w);
      if (l->text().isEmpty()) break;
      // A wrapping label breaks its lines at the widget's width; a word wider than that, or
      // lines more than its height holds, do not fit.
      const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
      const QSizeF need = m.boundingRect(l->wordWrap() ? QRectF(QPointF(), room) : QRectF(), flags, l->text()).size();
      if (!fits(need, room)) out += describe(l->text(), "label", need, room);
      break;
    }
    case ViewKind::Frame:
    case ViewKind::Canvas:
    case ViewKind::OwnerList: {
      const QRectF widget_rect(QPointF(), room);
      for (const DrawnText& t : v.replay.texts()) {
        if (t.text.trimmed().isEmpty()) continue;
        const QRectF glyphs = t.extent.adjusted(kSlack, kSlack, -kSlack, -kSlack);
        // Drawn outside the window entirely: a line scrolled away, not a clipped text.
        if (!glyphs.intersects(widget_rect)) continue;
        if (!widget_rect.contains(glyphs)) out += describe(t.text, "drawn text leaves its window", t.extent.size(), room);
        else if (!t.box.adjusted(-1, -1, 1, 1).contains(t.extent))
          out += describe(t.text, "drawn text leaves its measured box", t.extent.size(), t.box.size());
      }
      break;
    }
    default: break;
  }
}

}  // namespace
}  // namespace platform::qt

using namespace platform;

extern "C" {

// Writes one line for each text of the window holding `hwnd` that does not fit (empty: all
// fit); answers the length of the whole report.
__attribute__((visibility("default"))) size_t ulmex_qt_unfit_texts(HWND hwnd, char* out, size_t size) {
  qt::Presenter& p = qt::Presenter::instance();
  p.sync();
  std::string report;
  for (qt::View* v : p.views_of_tree(hwnd))
    if (v->widget && v->widget->isVisible()) qt::check_widget(*v, report);
  if (out && size > 0) {
    const size_t n = std::min(report.size(), size - 1);
    report.copy(out, n);
    out[n] = '\0';
  }
  return report.size();
}

}  // extern "C"

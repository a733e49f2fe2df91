// Replay of a window's drawing record with QPainter; see gdi_replay.h.
//
// The record only grows while a window lives (or is cleared by a test), so the backend keeps
// the index of the first call it has not painted and replays from there; a new widget size
// starts the image over from the first call.
#include "qt/gdi_replay.h"

#include <QPainter>
#include <cmath>
#include <vector>

#include "gdi/gdi_state.h"
#include "platform/resources.h"
#include "qt/dialog_font.h"
#include "qt/text.h"

namespace platform::qt {
namespace {

QColor colour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QImage surface_image(const gdi::Surface& s, bool keep_transparent) {
  QImage img(s.width, s.height, QImage::Format_ARGB32);
  for (int y = 0; y < s.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < s.width; ++x) {
      const COLORREF c = s.get(x, y);
      line[x] = keep_transparent && c == kTransparentPixel ? qRgba(0, 0, 0, 0)
                                                           : qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
  }
  return img;
}

QRect rect_of(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

int pen_width(HGDIOBJ pen) {
  auto l = gdi::lock();
  const gdi::Object* o = gdi::object(pen);
  return o && o->kind == gdi::Kind::Pen ? std::max(1, o->pen_width) : 1;
}

// Text in its real font at the position the layer gave it. In a dialog (scale = text_scale())
// the font keeps the size the widgets show; where the layer's pixels are the screen's
// (windows that are not dialogs) the font shrinks with the scale, so the text keeps to the
// room the layer measured for it.
DrawnText draw_text(QPainter& p, const DrawCall& c, double sx, double sy) {
  QFont font = font_of(c.object);
  const double shrink = sy / text_scale().y;
  if (std::abs(shrink - 1.0) > 1e-3) font.setPointSizeF(font.pointSizeF() * shrink);
  const QRectF box(c.rect.left * sx, c.rect.top * sy, (c.rect.right - c.rect.left) * sx,
                   (c.rect.bottom - c.rect.top) * sy);
  const QString text = from_1251(c.text);
  const QFontMetricsF m(font);
  p.save();
  p.resetTransform();
  if (c.opaque) p.fillRect(box, colour(c.back));
  p.setFont(font);
  p.setPen(colour(c.color));
  p.drawText(QPointF(box.left(), box.top() + m.ascent()), text);
  p.restore();
  return DrawnText{text, QRectF(box.left(), box.top(), m.horizontalAdvance(text), m.height()), box};
}

void draw_call(QPainter& p, const DrawCall& c, const QImage& canvas) {
  const QRect r = rect_of(c.rect);
  switch (c.op) {
    case DrawCall::Op::Text: break;  // draw_text
    case DrawCall::Op::Rectangle:
      if (c.back != CLR_INVALID) p.fillRect(r, colour(c.back));
      if (c.color != CLR_INVALID) {
        p.setPen(QPen(colour(c.color), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
      }
      break;
    case DrawCall::Op::FillRect: p.fillRect(r, colour(c.color)); break;
    case DrawCall::Op::FrameRect:
      p.setPen(QPen(colour(c.color), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      break;
    case DrawCall::Op::FocusRect: {
      QPen pen(Qt::black, 1, Qt::DotLine);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      break;
    }
    case DrawCall::Op::Line: {
      if (c.color == CLR_INVALID) break;
      const int w = pen_width(c.object);
      QPen pen(colour(c.color), w, Qt::SolidLine, Qt::FlatCap);
      p.setPen(pen);
      // The platform leaves out the end point; a thick pen grows to the right and down.
      const double off = (w - 1) / 2.0 + 0.5;
      p.drawLine(QPointF(c.rect.left + off, c.rect.top + off), QPointF(c.rect.right + off, c.rect.bottom + off));
      break;
    }
    case DrawCall::Op::InvertRect:
    case DrawCall::Op::Icon:
    case DrawCall::Op::BitBlt:
    case DrawCall::Op::Pixel:
      if (!canvas.isNull()) p.drawImage(r.topLeft(), canvas, r);
      break;
  }
}

}  // namespace

QImage canvas_image(HWND hwnd) {
  auto l = gdi::lock();
  auto it = gdi::state().canvases.find(hwnd);
  if (it == gdi::state().canvases.end() || !it->second.pixels) return {};
  return surface_image(*it->second.pixels, false);
}

QImage object_image(HGDIOBJ object) {
  auto l = gdi::lock();
  const gdi::Object* o = gdi::object(object);
  if (!o || !o->pixels) return {};
  return surface_image(*o->pixels, true);
}

bool Replay::update(HWND hwnd, QSize size, double sx, double sy, double pixel_ratio) {
  if (image_.deviceIndependentSize().toSize() != size || image_.devicePixelRatio() != pixel_ratio) {
    image_ = QImage(size * pixel_ratio, QImage::Format_RGB32);
    image_.setDevicePixelRatio(pixel_ratio);
    image_.fill(QColor(192, 192, 192));
    replayed_ = 0;
    texts_.clear();
  }
  std::vector<DrawCall> calls;
  {
    auto l = gdi::lock();
    auto it = gdi::state().canvases.find(hwnd);
    if (it == gdi::state().canvases.end()) return false;
    const auto& record = it->second.record;
    if (record.size() < replayed_) {  // cleared: start over
      replayed_ = 0;
      texts_.clear();
    }
    calls.assign(record.begin() + static_cast<std::ptrdiff_t>(replayed_), record.end());
    replayed_ = record.size();
  }
  if (calls.empty()) return false;
  bool needs_canvas = false;
  for (const DrawCall& c : calls)
    needs_canvas |= c.op == DrawCall::Op::BitBlt || c.op == DrawCall::Op::Icon || c.op == DrawCall::Op::InvertRect ||
                    c.op == DrawCall::Op::Pixel;
  const QImage canvas = needs_canvas ? canvas_image(hwnd) : QImage();
  QPainter p(&image_);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(sx, sy);
  for (const DrawCall& c : calls) {
    if (c.op == DrawCall::Op::Text) texts_.push_back(draw_text(p, c, sx, sy));
    else draw_call(p, c, canvas);
  }
  // A window that repaints itself for long keeps the texts of its last paintings only.
  constexpr size_t kKeptTexts = 4096;
  if (texts_.size() > kKeptTexts) texts_.erase(texts_.begin(), texts_.end() - kKeptTexts / 2);
  return true;
}

}  // namespace platform::qt

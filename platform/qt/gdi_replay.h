// Painting of windows that draw themselves (program windows, dialogs' own backgrounds,
// owner-drawn list boxes): the layer records every call made through a window's device
// context; the backend replays the calls it has not shown yet onto a retained image with
// QPainter, so text gets real glyphs of the desktop's fonts. Raster operations whose source
// the record does not carry (BitBlt, icons, inverted areas, pixels) take their pixels from
// the layer's own canvas of the window.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <vector>

#include "platform/window.h"

namespace platform::qt {

// A text as the replay drew it, in widget pixels: the glyphs' extent and the box the layer
// measured for it.
struct DrawnText {
  QString text;
  QRectF extent;
  QRectF box;
};

class Replay {
 public:
  // Brings the image up to date with the window's record; `size` is the widget's size,
  // (sx, sy) the scale from layer pixels to widget pixels, `pixel_ratio` the screen's device
  // pixels per widget pixel (the image has as many, so text stays sharp when scaled).
  // Answers whether anything changed.
  bool update(HWND hwnd, QSize size, double sx, double sy, double pixel_ratio = 1.0);
  const QImage& image() const { return image_; }
  // Texts of the image, oldest first.
  const std::vector<DrawnText>& texts() const { return texts_; }

 private:
  QImage image_;
  std::vector<DrawnText> texts_;
  size_t replayed_ = 0;
};

// An image of the layer's canvas of a window (its pixels as the layer drew them).
QImage canvas_image(HWND hwnd);
// An icon or bitmap of the layer as an image (transparent pixels stay transparent).
QImage object_image(HGDIOBJ object);

}  // namespace platform::qt

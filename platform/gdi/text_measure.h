// How wide a text is and how high its line, in the layer's pixels.
//
// The layer's own answer is the fixed cell of gdi.h (6 x 8 for every font), so layouts are
// repeatable where nothing is shown. A backend that draws text with real fonts installs its
// own measure at start: programs size strips, columns and list lines from GetTextExtentPoint
// and GetTextMetrics, and must get room for the glyphs that backend draws.
#pragma once

#include <string_view>

#include "platform/api.h"
#include "platform/gdi.h"

namespace platform::gdi {

struct LineMetrics {
  int height;         // a line, ascent and descent
  int ascent;
  int average_width;  // of the Latin letters, as the platform measures a font
  int max_width;
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual int width(const LOGFONT& font, std::string_view text) const = 0;
  virtual LineMetrics line(const LOGFONT& font) const = 0;
};

// Installs the measure of the process (null: the fixed cell again). The measure must outlive
// its use; it is called from any thread, with the drawing layer's lock held.
PLATFORM_EXPORT void set_text_measure(const TextMeasure* measure);

// Metrics of text in a context's font (its selected font, else the system font). The font is
// looked up only when a measure is installed: the fixed cell needs none. Called with the
// drawing layer's lock held.
int text_width(HGDIOBJ font, std::string_view text);
LineMetrics line_metrics(HGDIOBJ font);

}  // namespace platform::gdi

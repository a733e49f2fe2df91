// The measure of text: the fixed cell unless a backend installed its own (text_measure.h).
#include "gdi/text_measure.h"

#include <atomic>
#include <cstring>

#include "gdi/gdi_state.h"

namespace platform::gdi {
namespace {

// The pointer is atomic so that a measure can be installed while another thread measures. It is
// only borrowed, never deleted here.
std::atomic<const TextMeasure*> g_measure{nullptr};

// Any handle that is not a font, including 0, measures as the system font: bold, with the cell's
// line height.
LOGFONT font_of_context(HGDIOBJ font) {
  if (const Object* o = object(font); o && o->kind == Kind::Font) return o->font;
  LOGFONT system{};
  system.lfHeight = kLineHeight;
  system.lfWeight = 700;
  std::strncpy(system.lfFaceName, "System", LF_FACESIZE - 1);
  return system;
}

}  // namespace

void set_text_measure(const TextMeasure* measure) { g_measure.store(measure); }

int text_width(HGDIOBJ font, std::string_view text) {
  if (const TextMeasure* m = g_measure.load()) return m->width(font_of_context(font), text);
  // The fixed cell counts bytes, so "Hello" measures 5 * 6 = 30.
  return static_cast<int>(text.size()) * kCharWidth;
}

LineMetrics line_metrics(HGDIOBJ font) {
  if (const TextMeasure* m = g_measure.load()) return m->line(font_of_context(font));
  // The fixed cell gives a height of 8, an ascent of 7, and 6 for both widths.
  return LineMetrics{kLineHeight, kLineHeight - 1, kCharWidth, kCharWidth};
}

}  // namespace platform::gdi

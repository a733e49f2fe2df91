// See font_measure.h. Each font's advances of the 256 code points of code page 1251 are
// measured once and kept: a width is then a sum, cheap enough for every line of a long
// owner-drawn list. The layer calls the measure from any thread with its drawing lock held;
// the cache has its own lock and Qt's font metrics need no GUI thread.
#include "qt/font_measure.h"

#include <QFontMetricsF>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "gdi/text_measure.h"
#include "qt/dialog_font.h"
#include "qt/text.h"

namespace platform::qt {
namespace {

struct FontTable {
  std::array<double, 256> advance{};
  gdi::LineMetrics line{};
};

using FontKey = std::tuple<std::string, LONG, LONG, BYTE, BYTE>;

class FontMeasure final : public gdi::TextMeasure {
 public:
  int width(const LOGFONT& font, std::string_view text) const override {
    const FontTable& t = table(font);
    double real = 0;
    for (unsigned char c : text) real += t.advance[c];
    return static_cast<int>(std::ceil(real / text_scale().x - 1e-6));
  }
  gdi::LineMetrics line(const LOGFONT& font) const override { return table(font).line; }

 private:
  const FontTable& table(const LOGFONT& lf) const {
    FontKey key{std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)), lf.lfHeight, lf.lfWeight,
                lf.lfItalic, lf.lfPitchAndFamily};
    std::lock_guard g(mutex_);
    auto& slot = tables_[key];
    if (!slot) slot = measure(lf);
    return *slot;
  }

  static std::unique_ptr<FontTable> measure(const LOGFONT& lf) {
    auto t = std::make_unique<FontTable>();
    const QFontMetricsF m(font_of(lf));
    for (int c = 0; c < 256; ++c) {
      const char byte = static_cast<char>(c);
      const QString s = c < 0x20 ? QString() : from_1251(std::string_view(&byte, 1));
      t->advance[static_cast<size_t>(c)] = s.isEmpty() ? 0.0 : m.horizontalAdvance(s);
    }
    const BaseUnits scale = text_scale();
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    t->line.height = static_cast<int>(std::ceil(m.height() / scale.y - 1e-6));
    t->line.ascent = static_cast<int>(std::lround(m.ascent() / scale.y));
    t->line.average_width = static_cast<int>(std::lround(m.horizontalAdvance(letters) / 52.0 / scale.x));
    t->line.max_width = static_cast<int>(std::ceil(m.maxWidth() / scale.x));
    return t;
  }

  mutable std::mutex mutex_;
  mutable std::map<FontKey, std::unique_ptr<FontTable>> tables_;
};

}  // namespace

void install_font_measure() {
  static FontMeasure measure;  // lives as long as the process, as the backend does
  gdi::set_text_measure(&measure);
}

}  // namespace platform::qt

// Font mapping of the Qt backend. The layer lays dialogs out with fixed base units (6 x 13
// pixels for a template font, see dialog.h); the backend scales that layout by the real
// font's base units, so dialog units keep their meaning with the desktop's font.
#include "qt/dialog_font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <cstring>

namespace platform::qt {
namespace {

// A family that has Cyrillic glyphs: the desktop's general font when it has them, else the
// first sans family that does.
QString cyrillic_family(const QFont& preferred, bool fixed) {
  const QStringList cyrillic = QFontDatabase::families(QFontDatabase::Cyrillic);
  if (cyrillic.contains(preferred.family())) return preferred.family();
  for (const QString& f : cyrillic)
    if (QFontDatabase::isFixedPitch(f) == fixed && (fixed || !f.contains(QLatin1String("Serif"))))
      return f;
  return cyrillic.isEmpty() ? preferred.family() : cyrillic.front();
}

}  // namespace

QFont dialog_font() {
  static const QFont font = [] {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setFamily(cyrillic_family(f, false));
    f.setPointSize(8);
    return f;
  }();
  return font;
}

QFont fixed_font() {
  static const QFont font = [] {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setFamily(cyrillic_family(f, true));
    f.setPointSize(9);
    return f;
  }();
  return font;
}

QFont font_of(HFONT handle) {
  LOGFONT lf{};
  if (!handle || GetObject(handle, sizeof lf, &lf) != sizeof lf) return dialog_font();
  return font_of(lf);
}

QFont font_of(const LOGFONT& lf) {
  // The layer's stock fonts are 8 pixels high (its fixed cell) and a template's "MS Sans
  // Serif" 8 is -11 (8 points at 96 pixels per inch): both stand for the dialog font.
  constexpr int kStockCell = 8, kTemplateHeight = -11;
  const bool fixed = (lf.lfPitchAndFamily & 3) == 1;
  QFont f = fixed ? fixed_font() : dialog_font();
  if (std::strcmp(lf.lfFaceName, "System") == 0) f.setBold(true);
  if (lf.lfHeight != 0 && lf.lfHeight != kStockCell && lf.lfHeight != kTemplateHeight) {
    // Other sizes keep their ratio to the template's: character height, or cell height
    // of which the character takes four fifths.
    const double chars = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight * 0.8;
    f.setPointSizeF(f.pointSizeF() * chars / -kTemplateHeight);
  }
  if (lf.lfWeight >= 600) f.setBold(true);
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  return f;
}

BaseUnits dialog_base_units() {
  static const BaseUnits units = [] {
    const QFontMetricsF m(dialog_font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return BaseUnits{m.horizontalAdvance(letters) / 52.0, m.height()};
  }();
  return units;
}

BaseUnits text_scale() {
  const BaseUnits real = dialog_base_units();
  return BaseUnits{real.x / 6.0, real.y / 13.0};
}

}  // namespace platform::qt

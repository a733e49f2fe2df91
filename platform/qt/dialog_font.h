// Fonts of the Qt backend: the dialog templates' "MS Sans Serif" 8 and the platform's stock
// fonts mapped to desktop fonts that carry Cyrillic glyphs, and the scale that turns the
// layer's dialog-unit pixels into pixels of the real dialog font.
#pragma once

#include <QFont>

#include "platform/gdi.h"

namespace platform::qt {

// The proportional sans font standing in for "MS Sans Serif" 8 (and the variable stock font).
QFont dialog_font();
// A fixed-pitch font for the platform's fixed stock fonts.
QFont fixed_font();
// A GDI font (stock or created) as Qt draws it: the stock fonts and fonts of the template's
// size are the dialog font at its real size, as the widgets show it.
QFont font_of(HFONT font);
QFont font_of(const LOGFONT& lf);

// Dialog base units of the real dialog font: the average width of the Latin letters and the
// line height, as the platform measures its own dialog font.
struct BaseUnits {
  double x;
  double y;
};
BaseUnits dialog_base_units();

// Real pixels per layer pixel of text: the layer lays dialogs out with base units of 6 x 13
// pixels and text takes the same scale, so a line of the dialog font is 13 layer pixels high
// and a dialog's text keeps to the room its layout gives it.
BaseUnits text_scale();

}  // namespace platform::qt

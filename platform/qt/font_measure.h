// The layer's measure of text on the Qt backend: widths and line metrics of the fonts the
// backend draws with (dialog_font.h), in layer pixels (text_scale()). Installed at start so
// that programs lay text out for the glyphs the backend draws.
#pragma once

namespace platform::qt {

void install_font_measure();

}  // namespace platform::qt

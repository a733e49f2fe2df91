// Text at the Qt boundary: the layer keeps bytes in code page 1251, Qt wants Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace platform::qt {

inline QString from_1251(std::string_view bytes) {
  return QString::fromStdString(to_utf8(CodePage::Cp1251, bytes));
}
inline std::string to_1251(const QString& text) { return cp1251(text.toStdString()); }

// "&x" marks a mnemonic on the platform and in Qt buttons alike; plain labels show the
// letter without the marker ("&&" stays one "&").
inline QString strip_mnemonics(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace platform::qt

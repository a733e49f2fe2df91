#include "tools/common/json_text.h"

#include <cstdio>

#include "platform/codepage.h"

namespace tools {

std::string DosText(std::string_view cp866) { return platform::to_utf8(platform::CodePage::Cp866, cp866); }
std::string WinText(std::string_view cp1251) { return platform::to_utf8(platform::CodePage::Cp1251, cp1251); }

void PrintJson(const nlohmann::json& document) {
  const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace tools

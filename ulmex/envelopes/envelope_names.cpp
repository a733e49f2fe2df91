#include "ulmex/envelopes/envelope_names.h"

#include <string>

#include "ulmex/ulmex.h"

namespace envelopes {

bool IsPlainName(std::string_view name) {
  if (name.find_first_of(":\\/") != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

bool CheckPlainName(std::string_view name, const char* what) {
  if (IsPlainName(name)) return true;
  const std::string text(name);
  ADDOEMDEBFSTR("    Refused %s name %s", what, text.c_str());
  return false;
}

}  // namespace envelopes

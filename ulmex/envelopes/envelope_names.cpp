/*
 * Creates PlainName values only from names that IsPlainName accepts; Check also logs the ones it
 * refuses.
 */
#include "ulmex/envelopes/envelope_names.h"

#include "ulmex/ulmex.h"

namespace envelopes {

std::optional<PlainName> PlainName::From(std::string_view name) {
  if (!IsPlainName(name)) return std::nullopt;
  return PlainName(std::string(name));
}

std::optional<PlainName> PlainName::Check(std::string_view name, const char* what) {
  // The copy gives the refused name a NUL-terminated form for the debug line.
  std::string text(name);
  if (IsPlainName(name)) return PlainName(std::move(text));
  ADDOEMDEBFSTR("    Refused %s name %s", what, text.c_str());
  return std::nullopt;
}

}  // namespace envelopes

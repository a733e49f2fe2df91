/*
 * Resolves a typed address in two steps. Split first cuts it into a name, a host and an external
 * part. The lookup that fits the shape is tried next: the addressee for NAME.HOST, the gateway and
 * then the external for NAME.HOST\address. A text without a dot, or a lookup that failed, is tried
 * as a group description. When nothing is found, a transient record of the fitting kind is built
 * from the text and owned by the result.
 */
#include "ulmex/addressbook/address_resolution.h"

#include <string>

namespace ulmex {

namespace {

constexpr std::size_t kExternalPartMax = 254;

// The parts of a typed address: name up to the first ".", host up to the first "\", the
// rest. A name or host longer than its field is an error: that part is emptied and the
// splitting stops there.
struct SplitAddress {
  std::string name;
  std::string host;
  std::string external;
  bool dot = false;
  bool backslash = false;
  bool error = false;
};

SplitAddress Split(const char* text) {
  SplitAddress parts;
  for (const char* at = text; *at; ++at) {
    char c = *at;
    if (!parts.dot) {
      if (c == '.') {
        parts.dot = true;
        // The name is blank padded to its 7-byte field, so "ab." gives "ab" plus five blanks; the
        // host is not padded.
        parts.name.append(kNameWidth - parts.name.size(), ' ');
      } else if (parts.name.size() == kNameWidth) {
        parts.name.clear();
        parts.error = true;
        break;
      } else {
        parts.name += c;
      }
    } else if (!parts.backslash) {
      if (c == '\\') {
        parts.backslash = true;
      } else if (parts.host.size() == kHostWidth) {
        parts.host.clear();
        parts.error = true;
        break;
      } else {
        parts.host += c;
      }
    } else if (parts.external.size() < kExternalPartMax) {
      parts.external += c;
    }
  }
  return parts;
}

}  // namespace

ResolvedAddress ResolveAddress(TAdrDictionary& dictionary, const char* text) {
  ResolvedAddress resolved;
  if (!text) return resolved;
  SplitAddress parts = Split(text);
  bool failed = parts.error;
  // With a dot and no backslash only the addressee lookup applies; a split error skips it and goes
  // to the group lookup.
  if (parts.dot && !parts.backslash && !failed) {
    resolved.record = dictionary.FindAddressee(parts.name.c_str(), parts.host.c_str());
    failed = resolved.record == nullptr;
  } else if (parts.backslash) {
    // The external is looked up only when the gateway exists; the result is not tied to that
    // gateway.
    if (dictionary.FindGateway(parts.name.c_str(), parts.host.c_str()))
      resolved.record = dictionary.FindExternal(parts.external.c_str());
    failed = resolved.record == nullptr;
  }
  // The whole text is tried as a group description. For example, "Sales.dep" that names no
  // addressee can still be found as a group described that way.
  if (!parts.dot || failed) resolved.record = dictionary.FindGroupRecord(text);
  if (resolved.record) return resolved;

  if (parts.dot && !parts.backslash) {
    auto record = std::make_unique<TAddresse>();
    record->SetName(parts.name);
    record->SetHost(parts.host);
    record->SetDescription(text);
    resolved.transient = std::move(record);
  } else if (parts.backslash) {
    auto record = std::make_unique<TExtAddresse>();
    // The whole typed text, gateway part included, becomes the address; the id stays 0, which
    // marks the record as transient.
    record->SetAddress(text);
    record->SetDescription(text);
    resolved.transient = std::move(record);
  } else {
    auto record = std::make_unique<TAddresse>();
    // A text with no dot is kept only as a description.
    record->SetDescription(text);
    resolved.transient = std::move(record);
  }
  resolved.record = resolved.transient.get();
  return resolved;
}

}  // namespace ulmex

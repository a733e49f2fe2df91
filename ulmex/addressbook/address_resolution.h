// Turning a typed-in address text into an address record: "NAME.HOST" names an individual
// addressee, "NAME.HOST\address" an external addressee behind the gateway NAME.HOST, and any
// other text the description of a group or gateway. A text the dictionary does not hold
// gives a transient record, made for the occasion and in no list.
#pragma once

#include <memory>

#include "ulmex/addressbook/address_dictionary.h"

namespace ulmex {

struct ResolvedAddress {
  // The record found in the dictionary, or the transient one; null only for a null text.
  TBaseAdr* record = nullptr;
  // Owns the record when the dictionary did not hold it (its id is 0).
  std::unique_ptr<TBaseAdr> transient;
};

ResolvedAddress ResolveAddress(TAdrDictionary& dictionary, const char* text);

}  // namespace ulmex

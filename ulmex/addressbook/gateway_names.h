// The file a gateway's external addressees are stored in ("@" + its mailbox name + ".dic",
// beside the main file), and the rule that keeps that file one gateway's: no two gateways of
// a dictionary have names that lead to the same file. A second gateway with a name already
// taken is refused where gateways are created or renamed (text kGatewayNameTakenText); a
// dictionary loaded with such a pair keeps both records, and the file goes to the first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ulmex/addressbook/address_dictionary.h"

namespace ulmex {

// String-table text that refuses a gateway whose name another gateway has.
constexpr uint16_t kGatewayNameTakenText = 5024;

// The name of a gateway's file without ".dic": "@" + the mailbox name (Latin letters upper
// case, as the record holds it) without trailing blanks; empty when the name would lead out
// of the directory (it holds "\", "/" or ":"): such a gateway's addressees are neither read
// nor written.
std::string GatewayFileBase(std::string_view name);
std::string GatewayFileBase(const TAddresse& gateway);

// A gateway of the dictionary other than `except` whose file a gateway named `name` would
// share; null when the name is free (or leads to no file at all).
const TAddresse* GatewayWithFileOf(const TAdrDictionary& dictionary, std::string_view name,
                                   const TBaseAdr* except = nullptr);

// A new gateway joins the dictionary: appended to `gateways`, with a node of its own at the
// end of the tree's root. Refused (false, the record stays the caller's) when another
// gateway has its file name, or the lists cannot take it.
bool AddGateway(TAdrDictionary& dictionary, TAddresse* gateway);

}  // namespace ulmex

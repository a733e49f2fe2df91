// ulmex address ... (keeping the address book), ulmex pick (the library's selection dialog).
#pragma once

#include "tools/cli/commands.h"

namespace cli {

extern const char* const kAddressHelp;
extern const char* const kPickHelp;

int Address(const Args& args);
int Pick(const Args& args);

}  // namespace cli

// Names taken from envelopes (stored-file names, recipient and node names) end up inside
// paths of the post office and the local mail directory. An envelope comes from a client or
// from a shared box file another workstation wrote, so such a name must never be able to
// point a path at another directory.
#pragma once

#include <string_view>

namespace envelopes {

// True when the name holds no drive, no "\" or "/" and no "..": joined to a directory it
// stays in that directory.
bool IsPlainName(std::string_view name);

// The same check; a refused name leaves a debug line naming what it was meant for.
bool CheckPlainName(std::string_view name, const char* what);

}  // namespace envelopes

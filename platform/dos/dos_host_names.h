// Private to platform/dos: names of files as DOS sees them and as the host keeps them.
// Programs speak DOS names in code page 866 (the code page of the post office's files);
// the host keeps names in UTF-8. A DOS name maps to its UTF-8 form on the host; a host
// name maps back to code page 866, where a character the code page lacks takes its common
// form (platform/transliteration.h) or "_". A host name that is not UTF-8 (made by an
// older program, or in another code page) is its own DOS name, byte for byte. Plain ASCII
// names are the same on both sides.
#pragma once

#include <string>
#include <string_view>

namespace platform::dos {

// The host name of a DOS name (code page 866 -> UTF-8).
std::string host_name(std::string_view dos_name);

// Whether the host keeps the DOS name byte for byte: plain ASCII, or bytes that are not
// UTF-8. Other bytes in code page 866 may also read as UTF-8 ("\xD2\xA5", "╥е", is "ҥ"
// there) and would name another file.
bool host_keeps_as_is(std::string_view dos_name);

// The DOS name of a host name (UTF-8 -> code page 866, with substitutes).
std::string dos_name(std::string_view host_name);

// A DOS name with its letters in capitals by the rules of code page 866: Latin a..z,
// Cyrillic а..я, and ё є ї ў.
std::string dos_upper(std::string_view dos_name);

// Whether the host entry is reached by the DOS name: their DOS names agree without regard
// to letter case.
bool host_entry_matches(std::string_view host_entry, std::string_view dos_name);

}  // namespace platform::dos

/* Characters that the DOS code page (866) lacks, in their common form: dashes become "-",
 * guillemets and curly quotes '"' or "'", "…" three dots, Latin letters with accents their
 * plain letter ("é" -> "e"), the Ukrainian "Іі" and "Ґґ" their Cyrillic or Latin look-alike,
 * the special spaces a blank, invisible marks (soft hyphen, zero-width space, byte-order
 * mark) nothing. Texts are UTF-8; a character the code page holds (the no-break space, "№")
 * is never replaced, so text that the code page can carry round-trips as it was. */
#pragma once

#ifdef __cplusplus
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"

namespace platform {

/* The common form of one character (a Unicode code point), or nothing when it has none. */
PLATFORM_EXPORT std::optional<std::string_view> common_form(char32_t c);

/* Whether code page 866 holds the character. */
PLATFORM_EXPORT bool dos_code_page_holds(char32_t c);

/* UTF-8 text with every character that code page 866 lacks replaced by its common form.
 * The characters left that the code page lacks (each once, in order of appearance, as
 * UTF-8) are added to `lacking` when it is given; they become "?" in the code page.
 * Bytes that are not UTF-8 are kept as they are and not listed. */
PLATFORM_EXPORT std::string transliterate_for_dos(std::string_view utf8, std::vector<std::string>* lacking = nullptr);

}  // namespace platform
#endif

/* Text conversion between UTF-8 (the encoding of our sources and of the host's desktop)
 * and the system's two Cyrillic code pages: 1251 on screen and in ini files, 866 in
 * post-office and dictionary files. Russian texts are written in the sources as UTF-8 and
 * turned into bytes of a code page here, never written as hand-made byte escapes. */
#pragma once

#ifdef __cplusplus
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

enum class CodePage { Cp1251, Cp866 };

/* UTF-8 to the code page; a character the code page lacks becomes '?'. */
PLATFORM_EXPORT std::string utf8_to(CodePage cp, std::string_view utf8);
/* Code-page bytes to UTF-8. */
PLATFORM_EXPORT std::string to_utf8(CodePage cp, std::string_view bytes);

inline std::string cp1251(std::string_view utf8) { return utf8_to(CodePage::Cp1251, utf8); }
inline std::string cp866(std::string_view utf8) { return utf8_to(CodePage::Cp866, utf8); }

/* A converted literal with static lifetime, for texts the code hands out as const char*:
 * cp1251_literal("Ошибка") returns the same pointer for the same literal every time. */
PLATFORM_EXPORT const char* cp1251_literal(const char* utf8);
PLATFORM_EXPORT const char* cp866_literal(const char* utf8);

}  // namespace platform
#endif

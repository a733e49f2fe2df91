/* The two Cyrillic code pages of the system: 866 in post-office and dictionary files,
 * 1251 on screen and in ini files. Every character both code pages hold is converted (А..я,
 * Ё ё Є є Ї ї Ў ў, №, °, ·, ¤ and the no-break space); a character one of them lacks takes
 * a form the other holds: in 1251 -> 866 the common form the command-line client uses for
 * the DOS code page (dashes "-", quotes '"', "…" "..."), in 866 -> 1251 a look-alike for the
 * DOS pseudo-graphics ("|", "-", "+", "#"); bytes below 0x80 pass unchanged. The comparisons
 * fold case for Latin and Cyrillic letters in either code page and across the two. Pure
 * functions on zero-terminated byte strings. */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/* 866 -> 1251, one byte for one byte. Writes every byte of src and its terminating zero to
 * dst; dst may be src (conversion in place) and must hold strlen(src) + 1 bytes. Returns dst. */
char* DosToWin(const char* src, char* dst);
/* 1251 -> 866, one byte for one byte as DosToWin: a character whose common form is longer
 * than one byte ("…", "©", "€", "™") becomes "?" here; the string form below keeps the whole
 * form. */
char* WinToDos(const char* src, char* dst);
/* 1251 -> 866 with every common form whole ("…" -> "...", "©" -> "(C)"); a character without
 * one becomes "?". For texts that may grow (subjects, letters, names typed by the user). */
std::string WinToDos(std::string_view win);

/* Single characters after case folding: -1, 0 or 1 as unsigned bytes. */
int CompareWinChar(char a, char b);     /* both 1251 */
int CompareDosChar(char a, char b);     /* both 866 */
int CompareWinDosChar(char win, char dos);

/* Strings: -1, 0 or 1. A null first string is greater than anything (1), a null second
 * string smaller (-1); a string sorts before the strings it is a prefix of. */
int StrCmpWin(const char* a, const char* b);
int StrNCmpWin(const char* a, const char* b, uint16_t count);
int StrCmpDos(const char* a, const char* b);
int StrNCmpDos(const char* a, const char* b, uint16_t count);
int StrCmpWinDos(const char* win, const char* dos);

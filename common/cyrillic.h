/* The two Cyrillic code pages of the system: 866 in post-office and dictionary files,
 * 1251 on screen and in ini files. Only the letters А..я are converted (Ё, ё, the DOS
 * pseudo-graphics and every byte below 0x80 pass unchanged), and the comparisons fold case
 * for Latin and Cyrillic letters in either code page and across the two. Pure functions on
 * zero-terminated byte strings; no state. */
#ifndef COMMON_CYRILLIC_H
#define COMMON_CYRILLIC_H

#include <cstdint>

/* 866 -> 1251. Writes every byte of src and its terminating zero to dst; dst may be src
 * (conversion in place) and must hold strlen(src) + 1 bytes. Returns dst. */
char* DosToWin(const char* src, char* dst);
/* 1251 -> 866, as DosToWin. */
char* WinToDos(const char* src, char* dst);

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

#endif

/* Profile files: WIN.INI and private ini files.
 *
 * The platform's rules: sections and keys are found without regard to case; blanks around
 * names and values do not count; the default comes back when the file, the section or the
 * key is missing (an empty value is a value). A string result is cut to size - 1 characters
 * and a zero, and the count copied comes back. A null section lists the sections, a null key
 * the keys of the section: names each followed by a zero, and one more zero at the end (cut
 * to the buffer with two zeros at its end; the count excludes the last zero).
 *
 * File names: a bare name ("qzwmail.ini") is a file of the Windows directory C:\WINDOWS; any
 * other name is a DOS path through the drive map. Text is bytes (code page 1251); lines may
 * end in LF or CR LF; comments (";") and lines of no meaning are kept.
 *
 * Writing creates the file, the section or the key when missing and keeps every other line
 * byte for byte; lines it writes end in CR LF. A null value deletes the key, a null key the
 * whole section. The file is replaced atomically (a new file in the same directory, renamed
 * over the old one). A name or value that would not read back as written (a line break in
 * any of them, "]" in a section name, "=" in a key, a key that is empty or starts with ";"
 * or "[") is refused: the write returns FALSE and changes nothing. */
#pragma once

#include "platform/types.h"

PLATFORM_BEGIN_DECLS

PLATFORM_EXPORT int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, int size);
PLATFORM_EXPORT UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value);
PLATFORM_EXPORT BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

PLATFORM_EXPORT int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                                            int size, LPCSTR file);
/* The value's leading decimal digits ("12abc" gives 12; a value without them, a minus sign
 * included, gives 0); the default when the key is missing. */
PLATFORM_EXPORT UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int default_value, LPCSTR file);
PLATFORM_EXPORT BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

PLATFORM_END_DECLS

// How a letter is named for a person: its sender as the address book knows them, and the file
// its text is kept in once received ("2026-12-13 Иванов Квартальный отчёт.txt").
#pragma once

#include <cstddef>
#include <string>

#include "ulmex/ulmex.h"

namespace cli {

// The description the address book gives the sender's address, else the sender's mail name
// (NAME.NODE). Code page 866. Needs a started session (the address book is loaded then).
std::string SenderName(const EMENVELOPE& envelope);

// "DATE SENDER SUBJECT.txt" for the letter's text, in code page 866: the date the letter was
// sent (YYYY-MM-DD), the sender's name as SenderName gives it, the subject; made a safe name
// for one file (no path separator or control character, no leading dot) of at most `most`
// bytes, cut in the subject first.
std::string LetterTextName(const EMENVELOPE& envelope, const std::string& sender_name, size_t most);

// The room for a letter's text name in the DOS directory, leaving space for the " (NNNN)" a
// taken name may get. At most 120 characters of code page 866: 240 bytes of UTF-8 with the
// number still fit a host file name (255 bytes).
size_t LetterNameRoom(const std::string& dos_directory);

}  // namespace cli

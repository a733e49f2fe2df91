// Names of archive entries as DOS sees them: compared without regard to letter case (Latin
// and the Cyrillic letters of code page 866, the code page of file names here), and checked
// to be a bare file name before anything is written under them.
#pragma once

#include <string>
#include <string_view>

namespace unizip {

bool dos_names_equal(std::string_view a, std::string_view b);

// A name that stays inside the directory it is written to: not empty, no drive (":"),
// no "\" or "/", not "." or "..".
bool is_bare_name(std::string_view name);

// The name as DOS keeps a longer one: the part before the last "." cut to 8 characters, the
// part after it to 3, trailing blanks dropped, in capitals ("longfilename.txt" ->
// "LONGFILE.TXT", "readme" -> "README").
std::string dos_short_name(std::string_view name);

// The last component of a DOS path ("C:\MAIL\REPORT.TXT" -> "REPORT.TXT").
std::string_view last_component(std::string_view dos_path);

// directory + "\" + name, without doubling a "\" the directory ends with.
std::string join_dos_path(std::string_view directory, std::string_view name);

}  // namespace unizip

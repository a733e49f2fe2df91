// Building and taking apart DOS path names. Names are bytes in the DOS code page and are
// passed to the file functions as they are; "\" and "/" both separate.
#pragma once

#include <string>
#include <string_view>

namespace ulmex {

// directory + "\" + name; no "\" is added when the directory already ends in "\" or "/".
// An empty directory gives the name alone (a name relative to the current directory).
std::string JoinPath(std::string_view directory, std::string_view name);
// directory + "\MAILFIL\m" + code + ".fil": the stored file of an envelope.
std::string MailFilName(std::string_view directory, std::string_view code);
// The extension without its dot, or " " when the file name has none.
std::string GetExtension(std::string_view path);
// The file name without drive and directory; with_extension adds ".ext" when there is one.
// Empty when the path ends in a separator or a drive.
std::string GetFileName(std::string_view path, bool with_extension);
// 0..25 for A..Z and a..z, -1 otherwise.
int DriveNumber(char letter);

}  // namespace ulmex

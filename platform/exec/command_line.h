// DOS-style command lines: words separated by blanks or tabs; a double quote opens or
// closes a quoted stretch in which blanks belong to the word, and two double quotes inside
// it stand for one. Backslashes are plain characters (they separate DOS path names).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::exec {

// The words of a command line, quotes removed. An unclosed quote runs to the end.
std::vector<std::string> split_command_line(std::string_view line);
// One word as split_command_line reads it back: quoted when empty or when it holds a
// blank, tab or double quote.
std::string quote_word(std::string_view word);
// Words joined with single blanks, each quoted as needed.
std::string join_command_line(const std::vector<std::string>& words);

// The environment variable that carries WinExec's show command to the started program.
inline constexpr const char* kShowCommandVariable = "ULMEX_SHOW_COMMAND";

}  // namespace platform::exec

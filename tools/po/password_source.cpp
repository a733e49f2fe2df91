#include "tools/po/password_source.h"

#include "platform/terminal_input.h"
#include "tools/po/dos_file_access.h"

namespace po {
namespace {

// Longer than any password the registry holds, so that a long one is refused by its rule.
constexpr size_t kLongestLine = 256;

std::string ReadPassword(const std::string& prompt) {
  auto typed = platform::read_secret_line(prompt, kLongestLine);
  if (!typed) throw ToolError("no password: give one on standard input (one line) or with --password");
  return *typed;
}

}  // namespace

std::string PasswordOf(const tools::CommandLine& line, const std::string& user, bool confirm) {
  if (auto given = line.value("--password")) return *given;
  const std::string password = ReadPassword("password of " + user + ": ");
  if (confirm && platform::stdin_is_terminal() && ReadPassword("the same again: ") != password)
    throw ToolError("the two passwords differ");
  return password;
}

}  // namespace po

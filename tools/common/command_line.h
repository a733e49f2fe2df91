// A small parser of "command [options] [operands]" lines for the tools.
//
// Options are "--name value" or "--name" (a flag); each tool declares which options take a
// value and which may repeat, and everything that is not an option is an operand. A wrong
// line raises UsageError, which the tools turn into exit status 2. A bare "--help" or "-h"
// where an option may stand raises HelpRequest, so that the tool prints the command's usage
// instead of doing anything; given as the value of an option ("--subject -h") it is a value.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The line asks for the command's help; nothing else of it counts.
class HelpRequest : public std::exception {
 public:
  const char* what() const noexcept override { return "help requested"; }
};

// Whether the argument is a bare help flag.
bool IsHelpFlag(const std::string& arg);

struct OptionSpec {
  std::set<std::string> with_value;  // "--to", "--subject", ...
  std::set<std::string> flags;       // "--json", "--checksum", ...
  std::set<std::string> repeatable;  // of with_value: may be given more than once
};

class CommandLine {
 public:
  CommandLine(const std::vector<std::string>& args, const OptionSpec& spec);

  const std::vector<std::string>& operands() const { return operands_; }
  bool flag(const std::string& name) const { return flags_.count(name) != 0; }
  std::optional<std::string> value(const std::string& name) const;
  // The value of an option that must be there.
  std::string required(const std::string& name) const;
  std::vector<std::string> values(const std::string& name) const;
  // Exactly `count` operands, else a usage error naming `what`.
  void expect_operands(size_t count, const std::string& what) const;

 private:
  std::vector<std::string> operands_;
  std::set<std::string> flags_;
  std::map<std::string, std::vector<std::string>> values_;
};

}  // namespace tools

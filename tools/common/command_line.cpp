/*
 * Parses one command line in a single pass, sorting each argument into operands, flags or option
 * values by the OptionSpec the tool gives. The constructor does all the work: a help flag throws
 * HelpRequest at once, and any other fault is held back and thrown as UsageError after the last
 * argument. The accessors then only read the three collections, so a CommandLine that exists was
 * parsed without fault.
 */
#include "tools/common/command_line.h"

namespace tools {

bool IsHelpFlag(const std::string& arg) { return arg == "--help" || arg == "-h"; }

CommandLine::CommandLine(const std::vector<std::string>& args, const OptionSpec& spec) {
  // A help flag anywhere wins over the faults of the rest of the line, so the first fault
  // is kept until the whole line has been seen.
  std::optional<UsageError> fault;
  // Only the first fault is kept; later ones are dropped so the message names what went wrong
  // first.
  const auto keep = [&](const std::string& message) {
    if (!fault) fault.emplace(message);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsHelpFlag(arg)) throw HelpRequest();
    // Anything not starting with "--" is an operand, including "-x" and a lone "-"; a bare "--"
    // goes on to the option checks and is reported as unknown.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      operands_.push_back(arg);
      continue;
    }
    if (spec.flags.count(arg)) {
      flags_.insert(arg);
      continue;
    }
    if (!spec.with_value.count(arg)) {
      keep("unknown option " + arg);
      continue;
    }
    if (i + 1 >= args.size()) {
      keep("option " + arg + " needs a value");
      continue;
    }
    auto& list = values_[arg];
    // A second value of a non-repeatable option is still stored, but the line fails; with "--to a
    // --to b" the fault is "option --to given twice".
    if (!list.empty() && !spec.repeatable.count(arg)) keep("option " + arg + " given twice");
    // The value is consumed here, so "--subject -h" never reaches the help check and "--to --json"
    // takes "--json" as a value.
    list.push_back(args[++i]);
  }
  if (fault) throw *fault;
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  // Gives the first value when an option was repeated.
  return it->second.front();
}

std::string CommandLine::required(const std::string& name) const {
  auto found = value(name);
  if (!found) throw UsageError("option " + name + " is required");
  return *found;
}

std::vector<std::string> CommandLine::values(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

void CommandLine::expect_operands(size_t count, const std::string& what) const {
  if (operands_.size() != count) throw UsageError("expected " + what);
}

}  // namespace tools

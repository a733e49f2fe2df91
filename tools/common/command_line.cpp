#include "tools/common/command_line.h"

namespace tools {

CommandLine::CommandLine(const std::vector<std::string>& args, const OptionSpec& spec) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      operands_.push_back(arg);
      continue;
    }
    if (spec.flags.count(arg)) {
      flags_.insert(arg);
      continue;
    }
    if (!spec.with_value.count(arg)) throw UsageError("unknown option " + arg);
    if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
    auto& list = values_[arg];
    if (!list.empty() && !spec.repeatable.count(arg)) throw UsageError("option " + arg + " given twice");
    list.push_back(args[++i]);
  }
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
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

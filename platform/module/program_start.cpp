// The program as a module: its instance handle, command line and show command.
//
// Contract: StartProgram runs once, first thing in main(). It registers the program in the
// module table (reusing the record when the program's own definition was registered with
// PLATFORM_MODULE), keeps the arguments as a DOS-style command line, and takes the show
// command that WinExec passed in the environment out of it, so programs this one starts by
// other means do not inherit a stale value.
#include <cstdlib>
#include <mutex>
#include <string>

#include "exec/command_line.h"
#include "module/module_files.h"
#include "module/module_table.h"
#include "platform/dos_paths.h"
#include "platform/module.h"

namespace platform {
namespace {

constexpr int kShowNormal = 1;

struct ProgramState {
  std::mutex mutex;
  std::string command_line;       // arguments only
  std::string program;            // host path
  std::string full_command_line;  // program path (DOS form) and arguments, made when asked for
  int show_command = kShowNormal;
};

ProgramState& state() {
  static ProgramState* s = new ProgramState();  // read by modules' code until process end
  return *s;
}

int take_show_command() {
  const char* value = std::getenv(exec::kShowCommandVariable);
  int show = kShowNormal;
  if (value && *value) {
    char* end = nullptr;
    long parsed = std::strtol(value, &end, 10);
    if (end && *end == '\0' && parsed >= 0 && parsed <= 0xFFFF) show = static_cast<int>(parsed);
  }
  unsetenv(exec::kShowCommandVariable);
  return show;
}

}  // namespace

HINSTANCE StartProgram(int argc, char** argv, const ModuleDefinition* definition) {
  std::vector<std::string> args;
  for (int i = 1; argv && i < argc; ++i)
    if (argv[i]) args.emplace_back(argv[i]);
  std::string program = module::program_file();
  if (program.empty() && argv && argc > 0 && argv[0]) program = argv[0];
  {
    ProgramState& s = state();
    std::lock_guard lock(s.mutex);
    s.command_line = exec::join_command_line(args);
    s.program = program;
    s.full_command_line.clear();
    s.show_command = take_show_command();
  }

  module::ModuleTable& table = module::ModuleTable::instance();
  std::lock_guard lock(table.mutex());
  module::ModuleRecord* r = definition ? table.by_definition(definition) : nullptr;
  if (!r) r = table.program();
  if (!r) {
    r = &table.add();
    r->started = true;
  }
  r->program = true;
  r->file = program;
  if (r->definition != definition) {
    r->definition = definition;
    r->indexed = false;
    r->by_name.clear();
    r->by_ordinal.clear();
  }
  r->pending = r->dormant = false;
  if (r->handle == 0) r->handle = table.allocate_handle();
  return r->handle;
}

LPCSTR ProgramCommandLine(void) {
  ProgramState& s = state();
  std::lock_guard lock(s.mutex);
  return s.command_line.c_str();
}

LPCSTR GetCommandLine(void) {
  ProgramState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.full_command_line.empty() && !s.program.empty()) {
    // Asked for rarely; the drive map is read only then.
    s.full_command_line = exec::quote_word(host_to_dos(s.program).value_or(s.program));
    if (!s.command_line.empty()) s.full_command_line += " " + s.command_line;
  }
  return s.full_command_line.c_str();
}

int ProgramShowCommand(void) {
  ProgramState& s = state();
  std::lock_guard lock(s.mutex);
  return s.show_command;
}

}  // namespace platform

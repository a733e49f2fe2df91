/*
 * Tests the program starter: splitting and joining DOS command lines, WinExec with its show
 * command, program lookup for bare names, and the error numbers WinExec returns. The test binary
 * doubles as the started program: kRunAsProbe runs during static initialisation and, if
 * EXEC_PROBE_OUTPUT is set, writes ULMEX_SHOW_COMMAND (or "none") and its arguments, each
 * zero-terminated, to that file and exits before any test runs. WinExecTest sets the variable,
 * copies the binary to C:\PROGS\probe, and run() returns the file, which tests compare with
 * zeros() of the expected words.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/machine_root.h"
#include "platform/dos_paths.h"
#include "platform/exec.h"
#include "platform/exec/command_line.h"
#include "platform/exec/program_lookup.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// This test program is also the program the tests start: with EXEC_PROBE_OUTPUT set it
// writes the show command it was given and its arguments (each followed by a zero) to that
// file and ends before any test runs.
const bool kRunAsProbe = [] {
  // In a normal test run the variable is unset, the lambda returns false and the tests go ahead.
  const char* out = std::getenv("EXEC_PROBE_OUTPUT");
  if (!out) return false;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  // cmdline holds each argv entry ended by a zero; cutting through the first zero drops argv[0]
  // and leaves the arguments in the form zeros() builds.
  args.erase(0, args.find('\0') + 1);  // the program itself
  const char* show = std::getenv("ULMEX_SHOW_COMMAND");
  std::ofstream(out, std::ios::binary) << (show ? show : "none") << '\0' << args;
  // _Exit skips static destructors and atexit handlers and ends the probe before gtest's main is
  // reached.
  std::_Exit(0);
}();

// Path of the running test binary, read from the /proc link.
fs::path self() { return fs::read_symlink("/proc/self/exe"); }

std::string read_host(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Example: {"7", "one"} gives "7\0one\0", the probe's output for show command 7 and one argument.
std::string zeros(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += w + '\0';
  return out;
}

// The probe program inside a drive: a copy, since a link out of the drive is not followed.
void place_probe(const std::string& at) { fs::copy_file(self(), at); }

class WinExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output file lies under the machine root, so the root's removal takes it too.
    output_ = root_.dir() + "/received";
    ::setenv("EXEC_PROBE_OUTPUT", output_.c_str(), 1);
    root_.mkdir("c/PROGS");
    place_probe(root_.c() + "/PROGS/probe");
  }
  void TearDown() override { ::unsetenv("EXEC_PROBE_OUTPUT"); }

  // Runs the command line, waits for the program, returns what it received.
  std::string run(const std::string& command_line, UINT show = 1) {
    // Removed first so a file from an earlier run can't pass for this program's output.
    fs::remove(output_);
    UINT n = WinExec(command_line.c_str(), show);
    // Values of 33 and up mean the program started; smaller values are the error numbers checked
    // in FailuresGiveThePlatformsErrorNumbers.
    EXPECT_GE(n, 33u) << command_line;
    if (n < 33) return "";
    // WaitForProgram takes WinExec's return value; the output is read only after it reports 0.
    EXPECT_EQ(WaitForProgram(n), 0);
    return read_host(output_);
  }

  MachineRoot root_;
  std::string output_;
};

// The cases pin these rules: blanks and tabs separate words, quotes group text and may sit inside
// a word, a doubled quote inside quotes is one literal quote, "" is an empty word, a backslash
// before a quote stays a plain character, and an unclosed quote runs to the end of the line.
TEST(CommandLine, SplitsOnBlanksWithDosQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"prog", {"prog"}},
      {"  prog   a\tb  ", {"prog", "a", "b"}},
      {"prog \"two words\" x", {"prog", "two words", "x"}},
      {"prog \"\" x", {"prog", "", "x"}},
      {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
      {"prog ab\"c d\"e", {"prog", "abc de"}},
      {"prog C:\\DIR\\ \"C:\\MY DIR\\\"", {"prog", "C:\\DIR\\", "C:\\MY DIR\\"}},
      {"prog \"unclosed rest", {"prog", "unclosed rest"}},
  };
  for (const Case& c : cases) EXPECT_EQ(exec::split_command_line(c.line), c.words) << c.line;
  std::vector<std::string> words = {"a", "b c", "", "q\"uote", "C:\\X\\"};
  // join_command_line must quote so that splitting gives the same list back, including the empty
  // word, an inner quote and a trailing backslash.
  EXPECT_EQ(exec::split_command_line(exec::join_command_line(words)), words);
}

TEST_F(WinExecTest, ProgramGetsItsArgumentsAndShowCommand) {
  // The show command 7 reaches the probe as its first word.
  EXPECT_EQ(run("C:\\PROGS\\PROBE one two", 7), zeros({"7", "one", "two"}));
  EXPECT_EQ(run("C:\\progs\\probe.exe \"two words\" \"\" \"say \"\"hi\"\"\" C:\\DIR\\", 1),
            zeros({"1", "two words", "", "say \"hi\"", "C:\\DIR\\"}));
  // Forward slashes, a lowercase drive and a .COM suffix still reach the host file named probe;
  // with no show argument, run passes 1.
  EXPECT_EQ(run("c:/progs/PROBE.COM"), zeros({"1"}));
  // No zombie is left: every started program was collected.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// Each argument is quoted with quote_word and must arrive unchanged; the marker file would appear
// only if some part went through a shell.
TEST_F(WinExecTest, ShellCharactersMeanNothing) {
  std::string marker = root_.dir() + "/pwned";
  std::vector<std::string> args = {"$(touch " + marker + ")", "`touch " + marker + "`", ";", "touch", marker,
                                   "|", "&&", ">" + marker, "*", "$HOME", "'single'"};
  std::string line = "C:\\PROGS\\PROBE";
  for (const auto& a : args) line += " " + exec::quote_word(a);
  std::vector<std::string> expected = {"1"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(run(line), zeros(expected));
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(WinExecTest, ProgramPathWithBlanksInQuotes) {
  root_.mkdir("c/MY PROGS");
  place_probe(root_.c() + "/MY PROGS/probe");
  EXPECT_EQ(run("\"C:\\MY PROGS\\PROBE.EXE\" x"), zeros({"1", "x"}));
}

// Search order: current directory, then C:\WINDOWS, then the running program's directory, then
// each PATH entry, where the empty and nonexistent entries don't stop the search; ".EXE" and case
// differences still match the extensionless host files.
TEST_F(WinExecTest, BareNamesAreSearchedInOrder) {
  root_.mkdir("c/CUR");
  root_.mkdir("path");
  root_.mkdir("c/WINDOWS");
  place_probe(root_.c() + "/CUR/both");
  place_probe(root_.c() + "/WINDOWS/both");
  place_probe(root_.c() + "/WINDOWS/winonly");
  place_probe(root_.dir() + "/path/PathOnly");
  ASSERT_EQ(platform::chdir("C:\\CUR"), 0);
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ("/nonexistent::" + root_.dir() + "/path").c_str(), 1);

  struct Case {
    std::string name;
    std::string host;
  } cases[] = {
      {"BOTH.EXE", root_.c() + "/CUR/both"},                        // current directory first
      {"winonly", root_.c() + "/WINDOWS/winonly"},                  // then the Windows directory
      {self().filename().string(), self().string()},                // the program's directory
      {"PATHONLY.EXE", root_.dir() + "/path/PathOnly"},             // then PATH
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(exec::find_program(c.name, host), 0) << c.name;
    EXPECT_EQ(host, c.host) << c.name;
  }
  EXPECT_EQ(run("pathonly.exe via-path"), zeros({"1", "via-path"}));
  ::setenv("PATH", saved_path.c_str(), 1);
}

// Error numbers by case: 2 for an empty line, a missing file or a directory, 3 for a missing
// directory or an unmapped drive, 11 for a file that is no program, with or without the execute
// bit.
TEST_F(WinExecTest, FailuresGiveThePlatformsErrorNumbers) {
  root_.write("c/PROGS/notes.txt", "not a program");
  ::chmod((root_.c() + "/PROGS/notes.txt").c_str(), 0644);
  root_.write("c/PROGS/garbage", "\x01\x02 not a program either");
  ::chmod((root_.c() + "/PROGS/garbage").c_str(), 0755);
  struct Case {
    const char* line;
    UINT error;
  } cases[] = {
      {"", 2},
      {"   ", 2},
      {"C:\\PROGS\\MISSING.EXE arg", 2},
      {"nosuchprogram-anywhere", 2},
      {"C:\\NODIR\\PROBE.EXE", 3},
      {"Q:\\PROBE.EXE", 3},  // a drive that is not mapped
      {"C:\\PROGS", 2},      // a directory is no program
      {"C:\\PROGS\\NOTES.TXT", 11},
      {"C:\\PROGS\\GARBAGE", 11},
  };
  for (const Case& c : cases) EXPECT_EQ(WinExec(c.line, 1), c.error) << c.line;
  EXPECT_EQ(WinExec(nullptr, 1), 2u);
  // No failed call started the probe, so no output was written.
  EXPECT_FALSE(fs::exists(output_));
  // A handle WinExec never returned gives -1.
  EXPECT_EQ(WaitForProgram(12345), -1);
}

}  // namespace

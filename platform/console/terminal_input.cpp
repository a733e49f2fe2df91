// Secret lines from standard input. On a terminal the echo is switched off while the line is
// typed; a signal that ends the program meanwhile puts the terminal's settings back first.
#include "platform/terminal_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

struct termios saved_settings;
volatile sig_atomic_t echo_off = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous_actions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void RestoreAndRaise(int signal_number) {
  if (echo_off) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_settings);
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    if (kEndingSignals[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
  raise(signal_number);
}

// Reads up to the line feed; false at the end of the input before any byte.
bool ReadLine(std::string& line, size_t max_length, bool& too_long) {
  bool any = false;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return any;
    any = true;
    if (c == '\n') break;
    if (line.size() < max_length + 1) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  too_long = line.size() > max_length;
  return true;
}

}  // namespace

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> read_secret_line(const std::string& prompt, size_t max_length) {
  std::string line;
  bool too_long = false;
  bool got = false;
  if (stdin_is_terminal() && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    struct sigaction action {};
    action.sa_handler = RestoreAndRaise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &action, &previous_actions[i]);
    struct termios quiet = saved_settings;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    echo_off = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    got = ReadLine(line, max_length, too_long);
    if (echo_off) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_settings);
    echo_off = 0;
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &previous_actions[i], nullptr);
    std::fputc('\n', stderr);
  } else {
    got = ReadLine(line, max_length, too_long);
  }
  if (!got || too_long) return std::nullopt;
  return line;
}

}  // namespace platform

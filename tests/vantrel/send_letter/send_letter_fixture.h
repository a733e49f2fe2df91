// The send-letter dialog on the headless backend: IVANOV's notifier (workstation of its own)
// and a second workstation, PETROV's, on the same post office, whose mail client (the ulmex
// program, in a process of its own) lists and receives what the notifier sent.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "tests/vantrel/notifier_fixture.h"
#include "vantrel/send_letter_dialog.h"
#include "vantrel/send_letter_ids.h"

extern char** environ;

namespace vantrel_test {

inline std::filesystem::path BinDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// What a program printed and how it ended.
struct ProgramRun {
  int status = -1;
  std::string out;
};

// Runs the mail client of the workstation at `machine_root` with the arguments; waits.
inline ProgramRun RunMailClient(const std::filesystem::path& machine_root, std::vector<std::string> args) {
  const std::string program = (BinDirectory() / "ulmex").string();
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"ULMEX_ROOT=" + machine_root.string(), "ULMEX_UI=headless"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ULMEX_ROOT=", 11) != 0 && std::strncmp(*e, "ULMEX_UI=", 9) != 0) env.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  ProgramRun run;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  if (spawned == 0) waitpid(pid, &run.status, 0);
  return run;
}

class SendLetterTest : public NotifierTest {
 protected:
  void SetUp() override {
    NotifierTest::SetUp();
    fixtures::WorkstationSpec spec;
    spec.name = "PETROV";
    spec.password = "PW";
    petrov_ = std::make_unique<fixtures::Workstation>(*workstation_, spec);
    workstation_->activate();
  }
  void TearDown() override {
    NotifierTest::TearDown();
    petrov_.reset();
  }

  // Opens the dialog as F4 does; `act` plays the user. The dialog's result.
  int OpenWithF4(std::function<void(platform::automation::Dialog&)> act) {
    auto handler = platform::automation::on(platform::automation::dialog(vantrel::kSendLetterDialog), std::move(act), 1);
    platform::SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdSendLetter, 0);
    EXPECT_EQ(handler.uses(), 1);
    const auto history = platform::automation::history();
    for (auto it = history.rbegin(); it != history.rend(); ++it)
      if (it->info.template_id == vantrel::kSendLetterDialog) return it->result;
    return -1;
  }
  // Fills the dialog (texts in UTF-8) and presses "Отправить".
  static void Write(platform::automation::Dialog& d, const std::string& address, const std::string& subject,
                    const std::string& text) {
    d.set_text(vantrel::kLetterAddress, platform::cp1251(address));
    d.set_text(vantrel::kLetterSubject, platform::cp1251(subject));
    platform::SetDlgItemText(d.hwnd(), vantrel::kLetterText, platform::cp1251(text).c_str());
    d.click(1);
  }

  // The envelopes of a box of a workstation, as its mail client lists them.
  static nlohmann::json List(const fixtures::Workstation& ws, const std::string& box = "own") {
    const ProgramRun run = RunMailClient(ws.machine_root(), {"list", "--box", box, "--json"});
    EXPECT_EQ(run.status, 0) << run.out;
    return run.out.empty() ? nlohmann::json::array() : nlohmann::json::parse(run.out, nullptr, false);
  }
  // Receives every envelope of PETROV's box into a directory of his; the received files' bytes
  // by their names, in the order they came.
  std::vector<std::pair<std::string, std::string>> ReceiveAll() {
    const std::filesystem::path into = petrov_->machine_root() / "received files";
    // The library's own delivery (--raw): the text in code page 866, as the dialog sent it.
    const ProgramRun run = RunMailClient(petrov_->machine_root(), {"receive", "--all", "--raw", "--into", into.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::pair<std::string, std::string>> files;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  ", 0) != 0) continue;  // "  NAME  HOSTPATH" under each envelope
      const size_t gap = line.find("  ", 2);
      const std::string host = line.substr(gap + 2);
      std::ifstream in(host, std::ios::binary);
      files.emplace_back(line.substr(2, gap - 2), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return files;
  }

  // Entries left in the workstation's temporary directory.
  size_t TempEntries() const {
    std::error_code ec;
    const auto dir = workstation_->c_path("WINDOWS\\TEMP");
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
  }

  std::string AddressListFile() const { return ReadSettingsFile(); }

  std::unique_ptr<fixtures::Workstation> petrov_;
};

}  // namespace vantrel_test

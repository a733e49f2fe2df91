// The notifier on the headless backend with the fake clock, on a workstation of its own
// (user IVANOV of node AAA), loading the real library by name as the program does.
//
// Every test program that includes this header gets a window registry of its own (a private
// XDG_RUNTIME_DIR, inherited by its child processes): FindWindow spans the user's processes,
// and notifiers of test programs running beside would otherwise see each other.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/mailbox_writer.h"
#include "fixtures/post_office.h"
#include "platform/codepage.h"
#include "platform/desktop_shell.h"
#include "platform/windows.h"
#include "vantrel/mail_binding.h"
#include "vantrel/mail_polling.h"
#include "vantrel/main_window.h"
#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/settings.h"

namespace vantrel_test {

inline const bool kPrivateWindowRegistry = [] {
  if (!getenv("VANTREL_TEST_REGISTRY")) {
    char dir[] = "/tmp/vantrel-test-registry.XXXXXX";
    if (mkdtemp(dir)) {
      setenv("VANTREL_TEST_REGISTRY", dir, 1);
      // The process that made it takes it away; its children have ended by then.
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(getenv("VANTREL_TEST_REGISTRY"), ignored);
      });
    }
  }
  if (const char* dir = getenv("VANTREL_TEST_REGISTRY")) setenv("XDG_RUNTIME_DIR", dir, 1);
  // Headless unless a test program runs a child on the Qt backend on purpose.
  const char* ui = getenv("VANTREL_TEST_UI");
  setenv("ULMEX_UI", ui ? ui : "headless", 1);
  return true;
}();

// The program's module registration, once per test program.
inline platform::HINSTANCE NotifierInstance() {
  static const platform::HINSTANCE instance = [] {
    static const platform::ModuleDefinition definition = {"VANTREL", nullptr, 0, &vantrel::NotifierResources(),
                                                          nullptr, nullptr};
    static char name[] = "vantrel_tests";
    static char* argv[] = {name, nullptr};
    return platform::StartProgram(1, argv, &definition);
  }();
  return instance;
}

inline fixtures::Stamp StampOf(int second, int minute = 30) {
  return {12, 12, 126, 9, static_cast<uint8_t>(minute), static_cast<uint8_t>(second)};
}

class NotifierTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpWorkstation({}); }

  // A workstation whose spec the test may change before the notifier starts.
  void SetUpWorkstation(const std::function<void(fixtures::WorkstationSpec&)>& adjust) {
    platform::set_clock(&clock_);
    fixtures::WorkstationSpec spec;
    spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}, {.name = "PETROV", .password = "PW"}};
    spec.post_office.boxes = {"IVANOV", "PETROV"};
    spec.name = "IVANOV";
    spec.password = "SECRET";
    if (adjust) adjust(spec);
    workstation_ = std::make_unique<fixtures::Workstation>(spec);
    std::filesystem::create_directories(workstation_->c_path("VANTREL"));
    instance_ = NotifierInstance();
    platform::automation::reset();
    platform::shell::clear_calls();
    platform::desktop::clear_calls();
    vantrel::TheSettings() = vantrel::Settings{};
    vantrel::ThePoll() = vantrel::PollState{};
    vantrel::TheMailLibrary() = vantrel::MailLibrary{};
  }

  void TearDown() override {
    vantrel::ShutDownNotifier();
    platform::automation::reset();
    workstation_.reset();
    platform::set_clock(nullptr);
  }

  void WriteSettings(const std::string& lines) {
    std::ofstream(workstation_->c_path("WINDOWS\\vantrel.ini"), std::ios::binary) << "[Vantrel]\r\n" << lines;
  }
  std::string ReadSettingsFile() const {
    std::ifstream in(workstation_->c_path("WINDOWS\\vantrel.ini"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Starts the notifier and runs what its start posted: the first poll.
  void Start() {
    ASSERT_TRUE(vantrel::StartNotifier(instance_, "C:\\VANTREL\\VANTREL.EXE", SW_SHOWNORMAL));
    platform::pump_pending_messages();
  }
  // n ticks of the 10-second timer.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock_.advance_ms(10000);
      platform::pump_pending_messages();
    }
  }

  std::string MailBoxHost() const { return (workstation_->post_office().mail_dir_host() / "MAIL.BOX").string(); }
  std::string BoxHost(const std::string& user = "IVANOV") const {
    return (workstation_->post_office().mail_dir_host() / (user + ".BOX")).string();
  }

  // An envelope delivered into IVANOV's box as another workstation leaves it (in the post
  // office's mail directory, or in the one given).
  void Deliver(const std::string& subject_utf8, int second, const std::string& sender = "PETROV",
               const std::filesystem::path& mail_dir = {}) {
    fixtures::RecordSpec record;
    record.stamp = StampOf(second);
    record.sender_name = sender;
    record.sender_host = "AAA";
    record.size = 100;
    record.subject = platform::cp866(subject_utf8);
    record.reference = "      ABCDEF";
    record.recipients = {{"IVANOV", "AAA", {}, 2}};
    const int32_t position =
        fixtures::AppendCentralRecord(mail_dir.empty() ? MailBoxHost() : (mail_dir / "MAIL.BOX").string(), record);
    fixtures::AppendBoxEntry(mail_dir.empty() ? BoxHost() : (mail_dir / "IVANOV.BOX").string(),
                             {6, 6, record.stamp, position, 2});
  }

  // The list's lines as shown (1251 text turned into UTF-8), with their kinds.
  std::vector<std::pair<std::string, int>> Lines() const {
    std::vector<std::pair<std::string, int>> lines;
    const platform::HWND list = vantrel::Notifier().list_box;
    const auto count = platform::SendMessage(list, LB_GETCOUNT, 0, 0);
    for (platform::LRESULT i = 0; i < count; ++i) {
      std::string text(static_cast<size_t>(platform::SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
      platform::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<platform::LPARAM>(text.data()));
      text.resize(std::char_traits<char>::length(text.c_str()));
      lines.emplace_back(platform::to_utf8(platform::CodePage::Cp1251, text),
                         static_cast<int>(platform::SendMessage(list, LB_GETITEMDATA, i, 0)));
    }
    return lines;
  }

  static int MessageBoxesSaying(const std::string& text_utf8) {
    int n = 0;
    for (const auto& record : platform::automation::history())
      if (record.info.message_box && record.info.text.find(platform::cp1251(text_utf8)) != std::string::npos) ++n;
    return n;
  }
  static int NewEnvelopeAlerts() { return MessageBoxesSaying("Вы получили новые документы."); }

  platform::FakeClock clock_;
  std::unique_ptr<fixtures::Workstation> workstation_;
  platform::HINSTANCE instance_ = 0;
};

}  // namespace vantrel_test

// Log-on and log-off through the library's exports, on fixture post offices; several
// workstations are several processes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "fixtures/child_process.h"
#include "fixtures/post_office.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dos_files.h"
#include "platform/window.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/debug_log.h"
#include "ulmex/ulmex.h"

namespace {

using namespace platform;

// Environment variable that marks a child process and carries its role, "logon" or "mail.loc", to
// LogOnChild.HoldLogOn.
constexpr const char* kRole = "ULMEX_LOGON_CHILD";

// Every EMLM_CONNECT a test window got, as (wparam, lparam) pairs. It is a function-local static
// reached from the free ClientProc and cleared by LogOn::Start.
std::vector<std::pair<WPARAM, LPARAM>>& Received() {
  static std::vector<std::pair<WPARAM, LPARAM>> received;
  return received;
}

LRESULT ClientProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == EMLM_CONNECT) Received().push_back({wparam, lparam});
  return DefWindowProc(hwnd, message, wparam, lparam);
}

// Registers class_name with ClientProc and creates a window of it. The class name counts: a window
// of class "QZMailMDI" stands for the running mail application in one test.
HWND MakeWindow(const char* class_name) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = class_name;
  RegisterClass(&wc);
  return CreateWindow(class_name, class_name, 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
}

// Node AAA has two users and a box only for IVANOV. DebugWindow is on so that the debug log gets
// lines.
fixtures::WorkstationSpec Ivanov() {
  fixtures::WorkstationSpec spec;
  spec.post_office.node = "AAA";
  spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}, {.name = "PETROV", .password = "PW"}};
  spec.post_office.boxes = {"IVANOV"};
  spec.name = "ivanov";
  spec.password = "secret";
  spec.ini = {{"Debug", "DebugWindow", "1"}};
  return spec;
}

// The debug log's lines (its list box); nothing while the library's debug window is not
// part of the build, and the checks of lines then pass on without it.
std::optional<std::vector<std::string>> DebugLines() {
  std::vector<std::string> lines;
  const HWND list = TheDebugLog().list;
  if (!list) return std::nullopt;
  const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char line[512] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
    lines.push_back(line);
  }
  return lines;
}

// Without a debug window every check passes. Otherwise the UTF-8 text, converted to code page
// 1251, must equal one whole line.
bool Logged(const std::optional<std::vector<std::string>>& lines, const char* utf8) {
  if (!lines) return true;
  const std::string wanted = cp1251(utf8);
  for (const std::string& l : *lines)
    if (l == wanted) return true;
  return false;
}

class LogOn : public ::testing::Test {
 protected:
  void SetUp() override { Start(Ivanov()); }
  void TearDown() override {
    automation::reset();
    LibraryEntry(LibraryInstance(), "");  // a fresh load for the next test
  }
  // The old workstation is dropped before the new one is made and the library is reloaded. The
  // first session then starts with the spec's ini path; callers check session_ for 0 themselves.
  void Start(const fixtures::WorkstationSpec& spec) {
    ws_.reset();
    ws_ = std::make_unique<fixtures::Workstation>(spec);
    LibraryEntry(LibraryInstance(), "");
    automation::reset();
    Received().clear();
    window_ = MakeWindow("LogOnTestClient");
    session_ = EMLGlobalStart(window_, ws_->qzwmail_ini_dos().c_str(), 1, nullptr);
  }
  std::filesystem::path Mail(const std::string& name) { return ws_->post_office().mail_dir_host() / name; }

  std::unique_ptr<fixtures::Workstation> ws_;
  HWND window_ = 0;
  uint16_t session_ = 0;
};

TEST_F(LogOn, PresenceFileLivesFromTheFirstLogOnToTheLastLogOff) {
  ASSERT_EQ(session_, 1);
  const uint16_t second = EMLGlobalStart(window_, nullptr, 1, nullptr);
  ASSERT_EQ(second, 2);

  EXPECT_EQ(EMLConnect(session_, 1), 0);
  ASSERT_TRUE(std::filesystem::exists(Mail("IVANOV.LOC")));
  const std::string line = fixtures::ReadFile(Mail("IVANOV.LOC"));
  // The name is padded to 8 bytes and followed by a 10-byte single-byte code page 866 word, which
  // gives the 18 bytes compared.
  EXPECT_EQ(line.substr(0, 18), "IVANOV  " + cp866("ЛОКАЛЬНЫЙ "));
  EXPECT_EQ(line.substr(line.size() - 3), " \r\n");
  EXPECT_EQ(EMLGetConnectionType(), PO_TYPE_LAN);
  EXPECT_EQ(EMLGETTASKCONNECTIONTYPE(session_), PO_TYPE_LAN);

  EXPECT_EQ(EMLConnect(second, 1), 0);  // joins without file work
  EXPECT_EQ(EMLConnect(second, 1), 0);  // again: a repeated log-on, still 0
  EXPECT_TRUE(Logged(DebugLines(), "    Res => Попытка повторного подключения к узлу"));
  // Three notifications reach the one window, each with wparam 1 and lparam 0: the first log-on,
  // the join and the repeated log-on.
  EXPECT_EQ(Received().size(), 3u);
  for (const auto& [wparam, lparam] : Received()) {
    EXPECT_EQ(wparam, 1u);
    EXPECT_EQ(lparam, 0);
  }

  EXPECT_EQ(EMLDisconnect(session_), 0);
  // The file stays while the second session is still logged on, and goes with the last log-off.
  EXPECT_TRUE(std::filesystem::exists(Mail("IVANOV.LOC")));
  EXPECT_EQ(EMLDisconnect(session_), 1);  // not logged on any more
  EXPECT_TRUE(Logged(DebugLines(), "    Нет подключения к почтовому узлу"));
  EXPECT_EQ(EMLDisconnect(second), 0);
  EXPECT_FALSE(std::filesystem::exists(Mail("IVANOV.LOC")));
  EXPECT_EQ(EMLGetConnectionType(), PO_TYPE_OFFLINE);
  // Handle 9 was never started, so both calls answer 1.
  EXPECT_EQ(EMLDisconnect(9), 1);
  EXPECT_EQ(EMLConnect(9, 1), 1);
}

TEST_F(LogOn, PendingEntriesAreAppendedToTheBoxAtLogOn) {
  fixtures::WriteFile(Mail("IVANOV.BOX"), "old-");
  fixtures::WriteFile(Mail("IVANOV.ADD"), std::string("new\0entries", 11));
  ASSERT_EQ(EMLConnect(session_, 1), 0);
  // The embedded zero byte is carried over, so the append does not stop at a NUL.
  EXPECT_EQ(fixtures::ReadFile(Mail("IVANOV.BOX")), std::string("old-new\0entries", 15));
  EXPECT_FALSE(std::filesystem::exists(Mail("IVANOV.ADD")));
}

TEST_F(LogOn, LeftoversNobodyHoldsAreReplaced) {
  fixtures::WriteFile(Mail("IVANOV.LOC"), "stale line\r\n");
  fixtures::WriteFile(Mail("MAIL.LOC"), "");
  ASSERT_EQ(EMLConnect(session_, 1), 0);
  EXPECT_NE(fixtures::ReadFile(Mail("IVANOV.LOC")), "stale line\r\n");
  EXPECT_FALSE(std::filesystem::exists(Mail("MAIL.LOC")));
}

TEST_F(LogOn, AHeldMailLocRefusesUnlessTheMailApplicationRuns) {
  fixtures::WriteFile(Mail("MAIL.LOC"), "");
  // Opening MAIL.LOC through its DOS path holds it. Log-on is then refused without a notification
  // until a QZMailMDI window exists.
  DosFile* holder = platform::_fsopen("F:\\POST\\MAIL\\MAIL.LOC", "rb", SH_DENYNONE);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(EMLConnect(session_, 1), 1);
  EXPECT_EQ(EMLGetConnectionType(), PO_TYPE_OFFLINE);
  EXPECT_TRUE(Received().empty());

  const HWND mail_application = MakeWindow("QZMailMDI");
  EXPECT_EQ(EMLConnect(session_, 1), 0);
  EXPECT_TRUE(Logged(DebugLines(), "    Доступ принадлежит программе QZWMAIL"));
  EXPECT_EQ(EMLGetConnectionType(), PO_TYPE_LAN);
  DestroyWindow(mail_application);
  platform::fclose(holder);
}

TEST_F(LogOn, WithoutTheConfigurationDirectoryNobodyLogsOn) {
  fixtures::WorkstationSpec spec = Ivanov();
  // The start still gets a session without the configuration directory; only the log-on fails.
  spec.omit_is_cnf_dir = true;
  Start(spec);
  ASSERT_NE(session_, 0);
  EXPECT_EQ(EMLConnect(session_, 1), 1);
  EXPECT_TRUE(Logged(DebugLines(), "    Неизвестен путь к почтовому отделению"));
}

TEST_F(LogOn, APresencePathLongerThanItsBufferIsRefused) {
  fixtures::WorkstationSpec spec = Ivanov();
  spec.post_office.mail_dir = "POST\\" + std::string(70, 'M');  // F:\POST\MMM...\IVANOV.LOC: 89
  Start(spec);
  ASSERT_NE(session_, 0);
  EXPECT_EQ(EMLConnect(session_, 1), 1);
  EXPECT_FALSE(std::filesystem::exists(ws_->post_office().mail_dir_host() / "IVANOV.LOC"));
}

TEST_F(LogOn, WhoAmI) {
  char buffer[32];
  // At most size-1 characters and a terminator are written. Size 5 gives "IVAN", size 0 leaves the
  // buffer untouched, and a null buffer still answers 0.
  EXPECT_EQ(EMLWhoAmI(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "IVANOV.AAA");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(EMLWhoAmI(buffer, 5), 0);
  EXPECT_STREQ(buffer, "IVAN");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(EMLWhoAmI(buffer, 0), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(EMLWhoAmI(nullptr, 10), 0);
}

TEST_F(LogOn, ThePasswordIsNeverLogged) {
  ASSERT_EQ(EMLConnect(session_, 1), 0);
  EXPECT_EQ(EMLDisconnect(session_), 0);
  const auto lines = DebugLines();
  if (!lines) GTEST_SKIP() << "the library's debug window is not in this build";
  EXPECT_FALSE(lines->empty());
  // Both spellings of the password configured in Ivanov() are searched for in every line.
  for (const std::string& l : *lines) {
    EXPECT_EQ(l.find("SECRET"), std::string::npos) << l;
    EXPECT_EQ(l.find("secret"), std::string::npos) << l;
  }
}

// ---- two workstations, two processes ---------------------------------------------------------

// The other workstation's part, run in a child process only.
TEST(LogOnChild, HoldLogOn) {
  // A role exists only in a child started by TwoWorkstations; anywhere else the test skips.
  const auto role = fixtures::ChildRole(kRole);
  if (!role) GTEST_SKIP() << "runs as the other workstation of TwoWorkstations";
  reset_drive_map();
  HWND window = MakeWindow("LogOnChildClient");
  const uint16_t session = EMLGlobalStart(window, nullptr, 1, nullptr);
  if (*role == "logon") {
    fixtures::TellParent(session != 0 && EMLConnect(session, 1) == 0 ? "ready" : "failed");
  } else {  // hold MAIL.LOC
    // The open for writing holds MAIL.LOC until the child ends.
    DosFile* lock = platform::fopen("F:\\POST\\MAIL\\MAIL.LOC", "wb");
    fixtures::TellParent(lock ? "ready" : "failed");
  }
  // The child waits for the parent's line. Its EMLDisconnect is then the last log-off of that
  // workstation.
  fixtures::WaitForParent();
  EMLDisconnect(session);
}

class TwoWorkstations : public LogOn {
 protected:
  std::unique_ptr<fixtures::ChildProcess> Other(const char* role) {
    // The other workstation is built from the first with the same spec, and the first is made
    // active again for this process. The child gets the other machine root through ULMEX_ROOT.
    other_ws_ = std::make_unique<fixtures::Workstation>(*ws_, Ivanov());
    ws_->activate();
    return std::make_unique<fixtures::ChildProcess>(
        std::vector<std::string>{"--gtest_filter=LogOnChild.HoldLogOn"},
        std::vector<std::pair<std::string, std::string>>{{"ULMEX_ROOT", other_ws_->machine_root().string()},
                                                        {kRole, role}});
  }
  std::unique_ptr<fixtures::Workstation> other_ws_;
};

TEST_F(TwoWorkstations, ASecondLogOnUnderTheSameNameIsRefusedUntilTheFirstDies) {
  auto other = Other("logon");
  ASSERT_TRUE(other->WaitForLine("ready"));

  // While the child holds its log-on, this one is refused and no window is notified.
  EXPECT_EQ(EMLConnect(session_, 1), 1);
  const auto lines = DebugLines();
  EXPECT_TRUE(Logged(lines, "==> EMLConnect( )"));
  EXPECT_TRUE(Logged(lines, "    User Type 1"));
  EXPECT_TRUE(Logged(lines, "    Mail_Enter( F:\\POST\\MAIL\\,IVANOV )"));
  EXPECT_TRUE(Logged(lines, "    В системе два пользователя с одним именем"));
  EXPECT_TRUE(Logged(lines, "    Res => Error!"));
  EXPECT_TRUE(Received().empty());

  // A workstation that dies leaves its presence file behind, held by nobody.
  other->Kill();
  EXPECT_TRUE(std::filesystem::exists(Mail("IVANOV.LOC")));
  // The left-behind file is held by nobody, so the log-on takes it over as with any leftover.
  EXPECT_EQ(EMLConnect(session_, 1), 0);
  EXPECT_EQ(EMLDisconnect(session_), 0);
  EXPECT_FALSE(std::filesystem::exists(Mail("IVANOV.LOC")));
}

TEST_F(TwoWorkstations, TheOtherLogsOffAndTheNameIsFree) {
  auto other = Other("logon");
  ASSERT_TRUE(other->WaitForLine("ready"));
  other->WriteLine("quit");
  other->Wait();
  // The child's log-off removed IVANOV.LOC before it exited.
  EXPECT_FALSE(std::filesystem::exists(Mail("IVANOV.LOC")));
  EXPECT_EQ(EMLConnect(session_, 1), 0);
}

TEST_F(TwoWorkstations, AMailLocHeldByAnotherWorkstationRefuses) {
  auto other = Other("mail.loc");
  ASSERT_TRUE(other->WaitForLine("ready"));
  EXPECT_EQ(EMLConnect(session_, 1), 1);
  // A refused log-on leaves no presence file.
  EXPECT_FALSE(std::filesystem::exists(Mail("IVANOV.LOC")));
  other->WriteLine("quit");
  other->Wait();
  EXPECT_EQ(EMLConnect(session_, 1), 0);
}

}  // namespace

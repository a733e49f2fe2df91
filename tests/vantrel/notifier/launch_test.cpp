// Starting the mail program, the document-flow program and the DOS mail program: which
// command line reaches the platform's program start, and what a failure shows.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "tests/vantrel/notifier_fixture.h"
#include "vantrel/envelope_list.h"

namespace vantrel_test {
namespace {

using namespace platform;

class Launching : public NotifierTest {
 protected:
  void SetUp() override {
    NotifierTest::SetUp();
    Start();
  }
  // A program on drive C (a script standing in for it) that writes its arguments to a file.
  std::filesystem::path Program(const std::string& directory, const std::string& name) {
    const auto dir = workstation_->c_path(directory);
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\necho \"$0|$*\" > \"" << (dir / "started").string() << ".tmp\"\nmv \""
                        << (dir / "started").string() << ".tmp\" \"" << (dir / "started").string() << "\"\n";
    ::chmod(path.c_str(), 0755);
    return dir / "started";
  }
  // What the started program wrote, waiting for it a few seconds at most (a real process).
  static std::string Started(const std::filesystem::path& marker) {
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    return line;
  }
  void SetWinIni(const std::string& key, const std::string& value) {
    WritePrivateProfileString("QZWMail", key.c_str(), value.c_str(), "WIN.INI");
  }
};

TEST_F(Launching, DocumentFlowLoaderFollowsItsDirectoryWithoutASeparator) {
  const auto marker = Program("DOC FLOW", "loader");
  SetWinIni("QZDFLOWDIR", "C:\\DOC FLOW\\");
  // "C:\DOC FLOW\loader.exe wp" splits at the blank, as a command line does: the program is
  // not found and the failure is shown.
  auto failure = automation::on(automation::message_box(cp1251("Невозможно запустить QZ:Документооборот!"), cp1251("Ошибка!")),
                                automation::press_enter());
  vantrel::LaunchProgram(vantrel::Notifier().panel, vantrel::kDocumentEnvelope);
  EXPECT_EQ(failure.uses(), 1);

  const auto marker2 = Program("QZDF", "loader");
  SetWinIni("QZDFLOWDIR", "C:\\QZDF\\");
  SendMessage(vantrel::Notifier().panel, WM_SYSCOMMAND, vantrel::kSysCmdDocFlow, 0);
  EXPECT_NE(Started(marker2).find("|wp"), std::string::npos);
  EXPECT_EQ(failure.uses(), 1);
}

TEST_F(Launching, MailProgramFromExeMailDir) {
  const auto marker = Program("QZMAIL", "qzwmail");
  WritePrivateProfileString("QZWMail", "ExeMailDir", "C:\\QZMAIL", "C:\\QZWMAIL\\qzwmail.ini");
  SendMessage(vantrel::Notifier().panel, WM_SYSCOMMAND, vantrel::kSysCmdMail, 0);
  EXPECT_NE(Started(marker).find("qzwmail"), std::string::npos);
}

// A program that cannot start is never a silent beep: the message names the command line or
// the missing setting, and where it is set.
TEST_F(Launching, AProgramThatCannotStartSaysWhichAndWhereItIsSet) {
  const struct {
    const char* name;
    std::function<void()> set_up;
    int kind;
    std::vector<std::string> said;  // parts of the message (UTF-8)
  } cases[] = {
      {"mail program missing",
       [] { WritePrivateProfileString("QZWMail", "ExeMailDir", "C:\\NOWHERE", "C:\\QZWMAIL\\qzwmail.ini"); },
       vantrel::kMailEnvelope,
       {"Невозможно запустить QZ:Почту!", "C:\\NOWHERE\\qzwmail.exe", "ExeMailDir", "C:\\QZWMAIL\\qzwmail.ini"}},
      {"no library settings", [] { WritePrivateProfileString("QZWMail", "MailINI", nullptr, "WIN.INI"); },
       vantrel::kMailEnvelope, {"Невозможно запустить QZ:Почту!", "MailINI", "ulmex-po workstation"}},
      {"document flow not set", [] { WritePrivateProfileString("QZWMail", "QZDFLOWDIR", nullptr, "WIN.INI"); },
       vantrel::kDocumentEnvelope, {"Невозможно запустить QZ:Документооборот!", "QZDFLOWDIR", "WIN.INI"}},
      {"document flow missing", [] { WritePrivateProfileString("QZWMail", "QZDFLOWDIR", "C:\\NODF\\", "WIN.INI"); },
       vantrel::kDocumentEnvelope, {"Невозможно запустить QZ:Документооборот!", "C:\\NODF\\loader.exe wp", "QZDFLOWDIR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up();
    auto failure = automation::on(automation::message_box("", cp1251("Ошибка!")), automation::press_enter());
    automation::clear_history();
    vantrel::LaunchProgram(vantrel::Notifier().panel, c.kind);
    ASSERT_EQ(failure.uses(), 1);
    for (const std::string& part : c.said) EXPECT_EQ(MessageBoxesSaying(part), 1) << part;
  }
}

TEST_F(Launching, DosMailProgramRunsWhateverTheKind) {
  const auto marker = Program("DOSMAIL", "mail.bat");
  vantrel::TheSettings().dos_mail_start = 1;
  vantrel::TheSettings().dos_mail_path = "C:\\DOSMAIL\\MAIL.BAT /inbox";
  vantrel::LaunchProgram(vantrel::Notifier().panel, vantrel::kDocumentEnvelope);
  EXPECT_NE(Started(marker).find("|/inbox"), std::string::npos);

  // No shell: a command separator is only an argument.
  std::filesystem::remove(marker);
  vantrel::TheSettings().dos_mail_path = "C:\\DOSMAIL\\MAIL.BAT ; touch /tmp/never";
  vantrel::LaunchProgram(vantrel::Notifier().panel, vantrel::kMailEnvelope);
  EXPECT_NE(Started(marker).find("|; touch /tmp/never"), std::string::npos);

  vantrel::TheSettings().dos_mail_path = "C:\\DOSMAIL\\MISSING.EXE";
  auto failure = automation::on(automation::message_box(cp1251("Невозможно запустить QZ:Почту для DOS!")), automation::press_enter());
  vantrel::LaunchProgram(vantrel::Notifier().panel, vantrel::kMailEnvelope);
  EXPECT_EQ(failure.uses(), 1);
  // The message names the command and where the program is chosen.
  EXPECT_EQ(MessageBoxesSaying("C:\\DOSMAIL\\MISSING.EXE"), 1);
  EXPECT_EQ(MessageBoxesSaying("Запуск QZ:Почты для DOS"), 1);
}

TEST_F(Launching, NewEnvelopesStartTheProgramOfTheFirstLine) {
  const auto marker = Program("QZDF", "loader");
  SetWinIni("QZDFLOWDIR", "C:\\QZDF\\");
  vantrel::TheSettings().program_alert = 1;
  Deliver("@#002     Приказ", 1, "ANTONOV");
  Deliver("Письмо", 2, "PETROV");
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdPollNow, 0);
  EXPECT_NE(Started(marker).find("|wp"), std::string::npos);
}

}  // namespace
}  // namespace vantrel_test

// Letters sent from the dialog through the real library, as another workstation's mail client
// lists and receives them; the envelope the notifier builds; and every way a letter cannot
// go, each told to the user with the dialog kept open.
#include "fixtures/child_process.h"
#include "send_letter_fixture.h"
#include "vantrel/send_letter.h"

namespace vantrel_test {
namespace {

using namespace platform;
using automation::Dialog;

class SendLetterDelivery : public SendLetterTest {
 protected:
  void SetUp() override {
    SendLetterTest::SetUp();
    Start();
  }
  // Sends one letter; true when the dialog closed with 1.
  bool Send(const std::string& address, const std::string& subject, const std::string& text) {
    return OpenWithF4([&](Dialog& d) { Write(d, address, subject, text); }) == 1;
  }
  // The dialog is filled and "Отправить" pressed: the refusal is shown and answered. Then the
  // cause is mended and "Отправить" pressed again in the same dialog, whose fields are left as
  // they were: the letter that then arrives is the one first typed.
  void RefusedThenSentAsTyped(const std::string& refusal, const std::function<void()>& mend) {
    auto box = automation::on(automation::message_box(cp1251(refusal)), automation::press_enter());
    const std::string text = "Текст\r\nписьма";
    std::string subject_after, text_after;
    const int result = OpenWithF4([&](Dialog& d) {
      Write(d, "PETROV.AAA", "Отчет", text);
      EXPECT_EQ(box.uses(), 1) << refusal;
      EXPECT_EQ(std::filesystem::file_size(MailBoxHost()), 0u);  // nothing went out
      EXPECT_EQ(TempEntries(), 0u);
      mend();
      d.click(1);
    });
    EXPECT_EQ(result, 1);
    const nlohmann::json listed = List(*petrov_);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["subject"], "Отчет");
    const auto files = ReceiveAll();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].second, cp866(text));
  }
};

TEST_F(SendLetterDelivery, AnotherWorkstationReceivesTheLetterFromItsSender) {
  const std::string text = "Добрый день!\r\nОтчет готов.\r\n\r\nИванов И.";
  ASSERT_TRUE(Send("petrov.aaa", "Отчет за квартал", text));  // typed in lower case

  const nlohmann::json listed = List(*petrov_);
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["sender"]["address"], "IVANOV.AAA");  // the logged-on user, not a fixed test name
  EXPECT_EQ(listed[0]["subject"], "Отчет за квартал");
  const auto files = ReceiveAll();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].first, "QZMAIL.TXT");
  // 866 with the dialog's CR LF line ends as they were, down to the last character.
  EXPECT_EQ(files[0].second, cp866(text));
  EXPECT_EQ(TempEntries(), 0u);  // the letter's own directory went with the letter
}

// Ё, ё and № exist in both code pages; dashes, guillemets and "…" only on screen: they arrive
// in the forms the command-line client sends them in.
TEST_F(SendLetterDelivery, EveryCharacterOfTheDialogArrivesAsTheCommandLineSendsIt) {
  ASSERT_TRUE(Send("PETROV.AAA", "Отчёт — «итог» №5…", "Ёлки — «палки»\r\nёж…"));
  const nlohmann::json listed = List(*petrov_);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["subject"], "Отчёт - \"итог\" №5...");
  const auto files = ReceiveAll();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].second, cp866("Ёлки - \"палки\"\r\nёж..."));
}

TEST_F(SendLetterDelivery, TheEnvelopeCarriesOneRecipientAndTheTextOnlyWhenThereIsOne) {
  const struct {
    const char* address;
    const char* text;
    int kind;
    size_t files;
  } cases[] = {
      {"PETROV.AAA", "Текст", 0, 1},
      {"PETROV.AAA\\To: someone@example.org", "", 3, 0},  // external addressee behind a gateway
      {"INET.MLG\\someone@example.org", "Кратко\n", 3, 1},
  };
  for (const auto& c : cases) ASSERT_TRUE(Send(c.address, c.address, c.text)) << c.address;
  const nlohmann::json saved = List(*workstation_, "local-out");  // the sender's copies, as stored
  ASSERT_EQ(saved.size(), std::size(cases)) << saved.dump();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].address);
    const auto& envelope = saved[i];
    EXPECT_EQ(envelope["sender"]["address"], "IVANOV.AAA");
    ASSERT_EQ(envelope["recipients"].size(), 1u);
    EXPECT_EQ(envelope["recipients"][0]["kind"], cases[i].kind);
    std::string upper = cases[i].address;  // the library's copy upper-cases Latin letters
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(envelope["recipients"][0]["address"], upper);
    ASSERT_EQ(envelope["files"].size(), cases[i].files);
    if (cases[i].files) {
      EXPECT_EQ(envelope["files"][0]["name"], "QZMAIL.TXT");
    }
  }
  EXPECT_EQ(TempEntries(), 0u);
  // Only the letters to PETROV's node box reach him; a bare LF became CR LF in the file.
  const auto files = ReceiveAll();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].second, cp866("Текст"));
}

TEST_F(SendLetterDelivery, ACyrillicAddressReachesTheBoxOfItsName) {
  // Post-office names are code page 866; the dialog gives 1251. Only a registered user has a box.
  const fixtures::PostOffice& office = workstation_->post_office();
  std::vector<fixtures::UserRecord> users = office.spec().users;
  users.push_back({.name = cp866("СИДОРОВ"), .password = "PW"});
  fixtures::WriteFile(office.cnf_dir_host() / "freg.dbf", fixtures::FregDbfBytes(users));
  const std::string box = (office.mail_dir_host() / (cp866("СИДОРОВ") + ".BOX")).string();
  fixtures::CreateEmptyFile(box);
  ASSERT_TRUE(Send("СИДОРОВ.AAA", "Тема", "Текст"));
  EXPECT_EQ(std::filesystem::file_size(box), 13u);  // one box entry
  const nlohmann::json saved = List(*workstation_, "local-out");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["recipients"][0]["address"], "СИДОРОВ.AAA");
  EXPECT_EQ(saved[0]["recipients"][0]["state"], 2);  // delivered into the box on this node
}

TEST_F(SendLetterDelivery, ARunningMailProgramKeepsTheLetterInTheDialog) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = instance_;
  wc.lpszClassName = "QZMailMDI";
  RegisterClass(&wc);
  const HWND mail_program =
      CreateWindow("QZMailMDI", "QZ:Mail", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, instance_, nullptr);
  ASSERT_NE(mail_program, 0u);
  RefusedThenSentAsTyped("Запущена QZ:Почта или QZ:Документооборот", [&] { DestroyWindow(mail_program); });
  UnregisterClass("QZMailMDI", instance_);
}

TEST_F(SendLetterDelivery, ALetterWhoseTextCannotBeWrittenIsNotSent) {
  // The temporary directory is a file: no directory of the letter can be made below it.
  const auto temp = workstation_->c_path("WINDOWS\\TEMP");
  std::ofstream(temp) << "not a directory";
  RefusedThenSentAsTyped("Не удалось записать текст письма во временный файл", [&] {
    std::filesystem::remove(temp);
    std::filesystem::create_directory(temp);
  });
}

TEST_F(SendLetterDelivery, ALibraryThatCannotStartASessionIsReported) {
  // The library no longer finds its configuration: no session can start.
  const auto win_ini = workstation_->win_ini();
  const auto saved = win_ini.string() + ".saved";
  std::filesystem::rename(win_ini, saved);
  std::ofstream(win_ini, std::ios::binary) << "[windows]\r\n";
  RefusedThenSentAsTyped("Не удалось начать работу с почтовой библиотекой",
                         [&] { std::filesystem::rename(saved, win_ini); });
}

TEST_F(SendLetterDelivery, ALetterWrittenOfflineIsReportedAsSavedForLater) {
  // The library's ini file names no post office: the letter waits in the local box.
  WritePrivateProfileString("QZWMail", "IsCnfDir", "", workstation_->qzwmail_ini_dos().c_str());
  auto saved = automation::on(automation::message_box(cp1251("Письмо сохранено в локальном почтовом ящике")),
                              automation::press_enter());
  EXPECT_TRUE(Send("PETROV.AAA", "Отчет", "Текст"));
  EXPECT_EQ(saved.uses(), 1);
  EXPECT_EQ(std::filesystem::file_size(MailBoxHost()), 0u);
  const nlohmann::json waiting = List(*workstation_, "local-out");
  ASSERT_EQ(waiting.size(), 1u) << waiting.dump();
  EXPECT_EQ(waiting[0]["status"], 17);
}

// A library message box shown during a send runs a modal loop in which the panel's timer
// goes on ticking. Here the poll is asked for from inside the send, while the library reports
// the delivery: it waits until the letter has let the library go.
struct PollDuringSend {
  static inline bool asked = false;
  static inline size_t lines_then = 0;
  static inline uint16_t session_then = 0;
  static LRESULT Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == EMLM_SENT) {
      const uint16_t session = vantrel::TheMailLibrary().session;
      vantrel::PollNow();
      asked = true;
      lines_then = static_cast<size_t>(SendMessage(vantrel::Notifier().list_box, LB_GETCOUNT, 0, 0));
      session_then = vantrel::TheMailLibrary().session == session ? session : 0;
      return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
  }
};

TEST_F(SendLetterDelivery, APollWaitsWhileALetterHoldsTheLibrary) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = PollDuringSend::Proc;
  wc.hInstance = instance_;
  wc.lpszClassName = "LetterClient";
  RegisterClass(&wc);
  const HWND client = CreateWindow("LetterClient", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, instance_, nullptr);
  Deliver("Новое", 1);
  EXPECT_EQ(vantrel::SendLetter(client, "PETROV.AAA", "S", "T"), vantrel::LetterOutcome::kSent);
  ASSERT_TRUE(PollDuringSend::asked);
  EXPECT_EQ(PollDuringSend::lines_then, 0u);
  EXPECT_NE(PollDuringSend::session_then, 0);  // the send's session was left alone
  EXPECT_FALSE(vantrel::SendingLetter());
  Tick();  // the poll that waited runs on the next tick
  EXPECT_EQ(Lines().size(), 1u);
  DestroyWindow(client);
  UnregisterClass("LetterClient", instance_);
}

// ---- Letters written at the same time by several programs of one workstation ----

constexpr const char* kRole = "SEND_LETTER_CHILD";
constexpr int kLettersPerProgram = 4;

// A program of IVANOV's workstation that runs the dialog with the real library for a few
// letters, each text naming its subject.
TEST(SendLetterChild, WritesLetters) {
  const auto role = fixtures::ChildRole(kRole);
  if (!role) GTEST_SKIP() << "runs as a program of LettersOfProgramsWritingAtOnceNeverMeet";
  vantrel::Notifier().instance = NotifierInstance();
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = vantrel::Notifier().instance;
  wc.lpszClassName = "SendLetterClient";
  RegisterClass(&wc);
  vantrel::Notifier().main_window =
      CreateWindow("SendLetterClient", "client", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, wc.hInstance, nullptr);
  fixtures::TellParent("ready");
  ASSERT_EQ(fixtures::WaitForParent(), "go");
  for (int i = 0; i < kLettersPerProgram; ++i) {
    const std::string subject = "Letter " + *role + "-" + std::to_string(i);
    auto user = automation::on(automation::dialog(vantrel::kSendLetterDialog), [&](Dialog& d) {
      d.set_text(vantrel::kLetterAddress, "PETROV.AAA");
      d.set_text(vantrel::kLetterSubject, subject);
      SetDlgItemText(d.hwnd(), vantrel::kLetterText, ("Text of " + subject + "\r\n" + cp1251("Конец.")).c_str());
      d.click(1);
    });
    EXPECT_EQ(vantrel::RunSendLetterDialog(0), 1) << subject;
  }
  fixtures::TellParent("done");
}

TEST_F(SendLetterTest, LettersOfProgramsWritingAtOnceNeverMeet) {
  std::vector<std::unique_ptr<fixtures::ChildProcess>> programs;
  for (const char* name : {"A", "B", "C"})
    programs.push_back(std::make_unique<fixtures::ChildProcess>(
        std::vector<std::string>{"--gtest_filter=SendLetterChild.WritesLetters"},
        std::vector<std::pair<std::string, std::string>>{{"ULMEX_ROOT", workstation_->machine_root().string()},
                                                         {kRole, name}}));
  for (auto& p : programs) ASSERT_TRUE(p->WaitForLine("ready"));
  for (auto& p : programs) p->WriteLine("go");
  for (auto& p : programs) {
    EXPECT_TRUE(p->WaitForLine("done"));
    EXPECT_EQ(p->Wait(), 0);
  }
  const nlohmann::json listed = List(*petrov_);
  ASSERT_EQ(listed.size(), 3u * kLettersPerProgram);
  const auto files = ReceiveAll();
  ASSERT_EQ(files.size(), listed.size());
  std::set<std::string> texts;
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].second, "Text of " + listed[i]["subject"].get<std::string>() + "\r\n" + cp866("Конец."));
    texts.insert(files[i].second);
  }
  EXPECT_EQ(texts.size(), files.size());
  EXPECT_EQ(TempEntries(), 0u);
}

}  // namespace
}  // namespace vantrel_test

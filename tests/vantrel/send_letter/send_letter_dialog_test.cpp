// The send-letter dialog through the automation hook: how it opens, what it refuses, the
// remembered addresses in vantrel.ini and their rotation, and the help.
#include "send_letter_fixture.h"
#include "vantrel/send_letter_addresses.h"

namespace vantrel_test {
namespace {

using namespace platform;
using automation::Dialog;

class SendLetterDialog : public SendLetterTest {
 protected:
  void SetUp() override {
    SendLetterTest::SetUp();
    Start();
  }
  // The combo box's list lines (1251 bytes).
  static std::vector<std::string> AddressLines(Dialog& d) {
    const HWND combo = d.item(vantrel::kLetterAddress);
    std::vector<std::string> lines;
    const auto count = SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::string text(static_cast<size_t>(SendMessage(combo, CB_GETLBTEXTLEN, i, 0)) + 1, '\0');
      SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      text.resize(std::char_traits<char>::length(text.c_str()));
      lines.push_back(text);
    }
    return lines;
  }
  std::string Key(int i) const {
    char value[128] = {};
    const std::string file = vantrel::SettingsFilePath();
    GetPrivateProfileString("Address list", ("addr" + std::to_string(i)).c_str(), "<none>", value, sizeof value,
                            file.c_str());
    return value;
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int i = 0; i < 10; ++i) keys.push_back(Key(i));
    return keys;
  }
  void WriteAddressList(const std::vector<std::string>& addresses) {
    std::string lines = "[Address list]\r\n";
    for (size_t i = 0; i < addresses.size(); ++i) lines += "addr" + std::to_string(i) + "=" + addresses[i] + "\r\n";
    std::ofstream(workstation_->c_path("WINDOWS\\vantrel.ini"), std::ios::binary) << lines;
  }
  // Sends a letter to `address` chosen as the user would: a list line by its index, or typed.
  int SendTo(std::variant<int, std::string> address) {
    return OpenWithF4([&](Dialog& d) {
      if (const int* index = std::get_if<int>(&address)) d.select(vantrel::kLetterAddress, *index);
      else d.set_text(vantrel::kLetterAddress, std::get<std::string>(address));
      d.set_text(vantrel::kLetterSubject, "Subject");
      d.click(1);
    });
  }
};

TEST_F(SendLetterDialog, OpensFromF4AndTheSystemMenuWithTheRememberedAddresses) {
  WriteAddressList({"PETROV.AAA", "", "SIDOROV.AAA"});
  std::vector<std::string> seen_lines, seen_edit;
  auto look = automation::on(automation::dialog(vantrel::kSendLetterDialog), [&](Dialog& d) {
    EXPECT_EQ(d.info().caption, cp1251("Посылка письма"));
    const HWND focus = GetFocus();  // the combo box, or the edit field inside it
    EXPECT_TRUE(focus == d.item(vantrel::kLetterAddress) || GetParent(focus) == d.item(vantrel::kLetterAddress));
    seen_lines = AddressLines(d);
    seen_edit.push_back(d.text(vantrel::kLetterAddress));
    d.click(2);
  });
  SendMessage(vantrel::Notifier().main_window, WM_COMMAND, vantrel::kCmdSendLetter, 0);  // F4
  SendMessage(vantrel::Notifier().panel, WM_SYSCOMMAND, vantrel::kSysCmdSendLetter, 0);
  ASSERT_EQ(look.uses(), 2);
  EXPECT_EQ(seen_lines, (std::vector<std::string>{"PETROV.AAA", "SIDOROV.AAA", vantrel::kRelcomTemplate,
                                                  vantrel::kInetTemplate}));
  EXPECT_EQ(seen_edit, (std::vector<std::string>{"PETROV.AAA", "PETROV.AAA"}));
  for (const auto& record : automation::history())
    if (record.info.template_id == vantrel::kSendLetterDialog) {
      EXPECT_EQ(record.result, 0);
    }
  EXPECT_EQ(Key(0), "PETROV.AAA");  // cancelled: the list is left as it was
  EXPECT_EQ(std::filesystem::file_size(MailBoxHost()), 0u);
}

TEST_F(SendLetterDialog, RefusesShortAddressesAndEmptySubjectsKeepingWhatWasTyped) {
  const struct {
    const char* address;
    const char* subject;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"P.AAA", "", "Заголовок конверта должен иметь ненулевую длину"},
      {"PETR", "Тема", "Неверный адрес"},
      {"", "Тема", "Неверный адрес"},
      {"P.AAA", "Тема", nullptr},  // five characters are enough
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    automation::clear_history();
    auto refusals = automation::on(automation::message_box(""), automation::press_enter());
    std::string text_after;
    const int result = OpenWithF4([&](Dialog& d) {
      Write(d, c.address, c.subject, "Текст");
      if (refusals.uses() == 0) return;
      // Still open with what was typed: mended, the letter goes.
      text_after = d.text(vantrel::kLetterText);
      d.set_text(vantrel::kLetterAddress, "PETROV.AAA");
      d.set_text(vantrel::kLetterSubject, "S");
      d.click(1);
    });
    EXPECT_EQ(result, 1);
    std::vector<automation::Record> boxes;
    for (const auto& r : automation::history())
      if (r.info.message_box) boxes.push_back(r);
    if (!c.refusal) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].info.text, cp1251(c.refusal));
    EXPECT_EQ(boxes[0].info.caption, cp1251("Ошибка!"));
    EXPECT_EQ(boxes[0].info.style & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(text_after, cp1251("Текст"));
  }
}

TEST_F(SendLetterDialog, TheAddressJustUsedComesFirstAndTheOthersMoveDown) {
  WriteAddressList({"AAAAA.AAA", "BBBBB.AAA", "CCCCC.AAA"});
  ASSERT_EQ(SendTo(cp1251("XXXXX.AAA")), 1);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"XXXXX.AAA", "AAAAA.AAA", "BBBBB.AAA", "CCCCC.AAA", "", "", "", "",
                                              "", ""}));
  ASSERT_EQ(SendTo(1), 1);  // AAAAA.AAA, now the second line
  EXPECT_EQ(Keys(), (std::vector<std::string>{"AAAAA.AAA", "XXXXX.AAA", "", "BBBBB.AAA", "CCCCC.AAA", "", "", "",
                                              "", ""}));
  ASSERT_EQ(SendTo(3), 1);  // the empty key was skipped when loading: CCCCC.AAA
  EXPECT_EQ(Keys(), (std::vector<std::string>{"CCCCC.AAA", "AAAAA.AAA", "XXXXX.AAA", "BBBBB.AAA", "", "", "", "",
                                              "", ""}));
}

TEST_F(SendLetterDialog, OnlyNineOlderAddressesSurviveAndLongOnesStayWhole) {
  const std::string long_address = "INET.MLG\\" + std::string(60, 'x') + "@example.org";  // 81 characters
  std::vector<std::string> list;
  for (int i = 0; i < 9; ++i) list.push_back("USER" + std::to_string(i) + ".AAA");
  list.insert(list.begin() + 3, long_address);
  WriteAddressList(list);
  auto refusal = automation::on(automation::message_box(cp1251("Неверный адрес")), automation::press_enter());
  std::vector<std::string> lines;
  std::string typed;
  ASSERT_EQ(OpenWithF4([&](Dialog& d) {
              lines = AddressLines(d);
              d.set_text(vantrel::kLetterSubject, "S");
              // Typing stops at the 39 characters the field takes.
              d.set_text(vantrel::kLetterAddress, std::string(45, 'A'));
              typed = d.text(vantrel::kLetterAddress);
              // The long remembered one cannot be sent whole: refused, not cut.
              d.select(vantrel::kLetterAddress, 3);
              d.click(1);
              EXPECT_EQ(refusal.uses(), 1);
              d.select(vantrel::kLetterAddress, 0);
              d.click(1);
            }),
            1);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[3], long_address.substr(0, 80));  // read up to 80 characters
  EXPECT_EQ(typed, std::string(39, 'A'));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"USER0.AAA", "", "USER1.AAA", "USER2.AAA", long_address.substr(0, 80),
                                              "USER3.AAA", "USER4.AAA", "USER5.AAA", "USER6.AAA", "USER7.AAA"}));
  // A template is never remembered among the older ones, even after it was used.
  ASSERT_EQ(SendTo(9), 1);  // after the nine remembered ones: the first template
  EXPECT_EQ(Key(0), vantrel::kRelcomTemplate);
  for (int i = 1; i < 10; ++i) EXPECT_NE(Key(i), vantrel::kRelcomTemplate);
}

TEST_F(SendLetterDialog, HelpOpensTheIndexOfTheHelpFileShippedBesideTheProgram) {
  OpenWithF4([](Dialog& d) {
    d.click(vantrel::kHelpButton);
    d.click(2);
  });
  const auto calls = shell::calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, shell::Call::Kind::Help);
  EXPECT_EQ(calls.back().path, "vantrel.hlp");
  EXPECT_EQ(calls.back().flags, static_cast<UINT>(HELP_INDEX));
  EXPECT_TRUE(calls.back().found) << calls.back().document;
  // The options dialog's help names topic 2: it is shipped too.
  EXPECT_TRUE(std::filesystem::is_regular_file(shell::help_document("vantrel.hlp", HELP_CONTEXT, 2)));
}

}  // namespace
}  // namespace vantrel_test

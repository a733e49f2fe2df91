// The configuration read by the first session start: the ini file, the settings with their
// messages (answered through the automation hook) and written-back keys, the archiver keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/message_capture.h"
#include "fixtures/post_office.h"
#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "ulmex/core/configuration.h"
#include "ulmex/core/core_state.h"
#include "ulmex/core/mail_settings.h"

namespace ulmex {
namespace {

namespace automation = platform::automation;


// Expected texts of the messages the library shows, keyed by their id and converted to code page
// 1251 so they compare byte for byte with what MessageCapture keeps; an id not listed gives an
// empty string.
std::string Text(int id) {
  switch (id) {
    case 5102: return platform::cp1251("Необходимо указать в файле qzwmail.ini в секции [QZWMail] параметр:\nLocalMailDir=<локальный почтовый каталог>");
    case 5103: return platform::cp1251("Ненайден файл is99.cnf");
    case 5104: return platform::cp1251("Ошибка в файле is99.cnf");
    case 5106: return platform::cp1251("Необходимо указать в файле WINDOWS\\WIN.INI в секции [QZWMail] параметр:\nMailINI=<информационный каталог>");
    case 5110: return platform::cp1251("Необходимо указать почтовое имя пользователя");
    case 5111: return platform::cp1251("Необходимо указать имя почтового узла \n Host = < 3 символа имени >");
    case 5112: return platform::cp1251("Необходимо указать пароль пользователя на почтовом узле");
    case 5115: return platform::cp1251("Неверно указано почтовое имя или пароль");
  }
  return {};
}

class Configuration : public ::testing::Test {
 protected:
  // The library keeps its configuration in process-wide state, so each test starts from
  // ResetCoreState and a cleared automation hook. The capture's callback runs while each message
  // is still open and notes which [QZWMail] keys the ini file holds at that moment, so
  // keys_written_[i] belongs to capture_->shown[i].
  void SetUp() override {
    ResetCoreState();
    automation::reset();
    capture_ = std::make_unique<MessageCapture>([this](ShownMessage&) {
      std::vector<std::string> keys;  // [QZWMail] keys present when the message is shown
      // Before Build there is no workstation; the message still gets an empty list, so the two
      // vectors stay the same length.
      if (ws_)
        for (const char* key : {"LocalMailDir", "Name", "Host", "PName", "IsCnfDir"})
          if (fixtures::ReadIniValue(ws_->qzwmail_ini(), "QZWMail", key)) keys.push_back(key);
      keys_written_.push_back(keys);
    });
  }
  // The capture's handlers go first and the hook is cleared after, so no handler of this test
  // answers a message of the next.
  void TearDown() override {
    capture_.reset();
    automation::reset();
  }

  // The previous workstation is destroyed before the new one is made, so the two never exist at
  // once.
  void Build(const fixtures::WorkstationSpec& spec) {
    ws_.reset();
    ws_ = std::make_unique<fixtures::Workstation>(spec);
  }
  // The ini's name and password differ from the registered user only in letter case and trailing
  // blanks, and the ini's host ZZZ differs from the post office node, so the tests can see
  // trimming, raising and the host being replaced.
  static fixtures::WorkstationSpec Valid() {
    fixtures::WorkstationSpec spec;
    spec.post_office.node = "abc";
    spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}};
    spec.name = "ivanov  \t";
    spec.password = "secret";
    spec.host = "ZZZ";
    return spec;
  }
  std::vector<std::string> Texts() const { return capture_->texts(); }
  // Gives nullopt when the key is absent, which the tests keep apart from a key written as empty
  // or as a blank.
  std::optional<std::string> Key(const char* key) { return fixtures::ReadIniValue(ws_->qzwmail_ini(), "QZWMail", key); }

  std::unique_ptr<fixtures::Workstation> ws_;
  std::unique_ptr<MessageCapture> capture_;
  std::vector<std::vector<std::string>> keys_written_;
};

TEST_F(Configuration, LocatingTheIniFile) {
  Build(Valid());
  // A client path of an existing file wins; WIN.INI is not read.
  fixtures::WriteFile(ws_->win_ini(), "[QZWMail]\r\nMailINI=Q:\\NOWHERE\r\n");
  EXPECT_EQ(LocateMailIni("C:\\QZWMAIL\\qzwmail.ini"), 1);
  EXPECT_STREQ(MailIniPath(), "C:\\QZWMAIL\\qzwmail.ini");
  EXPECT_TRUE(capture_->shown.empty());

  struct Case {
    std::optional<std::string> mail_ini;  // nullopt: no key in WIN.INI
    int result;
    const char* path;
  } cases[] = {
      {"C:\\QZWMAIL", 1, "C:\\QZWMAIL\\qzwmail.ini"},
      {"C:\\QZWMAIL\\", 1, "C:\\QZWMAIL\\qzwmail.ini"},
      {"C:\\WINDOWS\\SYSTEM", 1, "qzwmail.ini"},  // no qzwmail.ini there: the Windows directory's
      {"\\QZWMAIL", 0, ""},                      // no drive letter, though it exists on C:
      {"C:\\NOWHERE", 0, ""},
      {"", 0, ""},
      {std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    ResetCoreState();
    capture_->shown.clear();
    keys_written_.clear();
    fixtures::WriteFile(ws_->win_ini(), c.mail_ini ? "[QZWMail]\r\nMailINI=" + *c.mail_ini + "\r\n" : "");
    // Successful cases pass a client path that does not exist, so they also show that a missing
    // client file falls back to WIN.INI instead of failing; failing cases pass no client path at
    // all.
    EXPECT_EQ(LocateMailIni(c.result ? "C:\\NO\\SUCH.INI" : nullptr), c.result) << c.mail_ini.value_or("(none)");
    EXPECT_STREQ(MailIniPath(), c.path);
    if (c.result == 0) {
      // Every failure shows exactly one message, under the initialization caption checked next.
      ASSERT_EQ(Texts(), std::vector<std::string>{Text(5106)});
      EXPECT_EQ(capture_->shown[0].caption, platform::cp1251("Ошибка инициализации программы"));
      // The value read is written back: an absent key is created.
      EXPECT_EQ(fixtures::ReadIniValue(ws_->win_ini(), "QZWMail", "MailINI"), c.mail_ini.value_or(""));
    } else {
      EXPECT_TRUE(capture_->shown.empty());
    }
  }
}

TEST_F(Configuration, AValidWorkstation) {
  fixtures::WorkstationSpec spec = Valid();
  spec.local_mail_dir = "C:\\MAIL\\LOCAL";
  Build(spec);
  // In every test here LocateMailIni comes first, before ReadMailSettings or ReadArcParam read the
  // configuration.
  ASSERT_EQ(LocateMailIni(nullptr), 1);
  EXPECT_EQ(ReadMailSettings(), 1);
  EXPECT_TRUE(capture_->shown.empty());
  const MailSettings& s = TheMailSettings();
  EXPECT_EQ(s.user_name, "IVANOV");
  EXPECT_EQ(s.password, "SECRET");
  EXPECT_EQ(s.host, "ABC");
  EXPECT_EQ(Key("Host"), "ABC");  // rewritten with IDMAIL whatever it held
  EXPECT_EQ(s.local_mail_dir, "C:\\MAIL\\LOCAL");
  // Derived directories: MAILFIL under the local mail directory, MAIL under the cnf directory and
  // MAILFIL under that; F:\POST gives F:\POST\MAIL and F:\POST\MAIL\MAILFIL.
  EXPECT_EQ(s.local_file_dir, "C:\\MAIL\\LOCAL\\MAILFIL");
  EXPECT_EQ(s.cnf_dir, "F:\\POST");
  EXPECT_EQ(s.post_office_dir, "F:\\POST\\MAIL");
  EXPECT_EQ(s.post_office_file_dir, "F:\\POST\\MAIL\\MAILFIL");
  // After ReadMailSettings, these three working directories exist under the local mail directory.
  for (const char* dir : {"MAIL/LOCAL/MAILFIL", "MAIL/LOCAL/WORK", "MAIL/LOCAL/TMP"})
    EXPECT_TRUE(std::filesystem::is_directory(ws_->c_path(dir))) << dir;
  EXPECT_EQ(Key("Record"), std::nullopt);  // found at the cached index 0: nothing written
}

TEST_F(Configuration, EveryMissingKeyHasItsMessageInOrderAndIsWrittenBack) {
  // A default spec names no user or password; with the local mail directory, host and IsCnfDir
  // removed as well, four messages follow, one per missing key, and ReadMailSettings returns 0.
  fixtures::WorkstationSpec spec;
  spec.local_mail_dir.reset();
  spec.omit_host = true;
  spec.omit_is_cnf_dir = true;
  Build(spec);
  ASSERT_EQ(LocateMailIni(nullptr), 1);
  EXPECT_EQ(ReadMailSettings(), 0);
  ASSERT_EQ(Texts(), (std::vector<std::string>{Text(5102), Text(5110), Text(5111), Text(5112)}));
  // Each key is written right after its message.
  EXPECT_EQ(keys_written_[1], std::vector<std::string>{"LocalMailDir"});
  EXPECT_EQ(keys_written_[3], (std::vector<std::string>{"LocalMailDir", "Name", "Host"}));
  // Missing keys are written back as a single blank and Host as empty; IsCnfDir is written too,
  // though it has no message of its own, and cnf_dir stays unset.
  EXPECT_EQ(Key("LocalMailDir"), " ");
  EXPECT_EQ(Key("Name"), " ");
  EXPECT_EQ(Key("Host"), "");
  EXPECT_EQ(Key("PName"), " ");
  EXPECT_EQ(Key("IsCnfDir"), " ");
  EXPECT_EQ(TheMailSettings().cnf_dir, std::nullopt);
  EXPECT_EQ(Key("Record"), std::nullopt);  // the registry was not looked at
}

TEST_F(Configuration, PostOfficeFileProblems) {
  struct Case {
    const char* what;
    std::optional<std::string> is99;  // nullopt: no is99.cnf
    std::vector<int> messages;
    const char* cnf_dir = nullptr;  // another IsCnfDir
  } cases[] = {
      {"no is99.cnf", std::nullopt, {5103}},
      {"no IDMAIL", "MAILDIR=F:\\POST\\MAIL\r\n", {5104}},
      {"no MAILDIR", "IDMAIL=AAA\r\n", {5104}},
      // The post office's directory gone: not a wrong name or password.
      {"no directory", std::nullopt, {5103}, "F:\\GONE"},
  };
  // Each case rebuilds a Valid workstation: a missing is99.cnf and a missing cnf directory both
  // give 5103, while a file lacking IDMAIL or MAILDIR gives 5104.
  for (const Case& c : cases) {
    ResetCoreState();
    capture_->shown.clear();
    keys_written_.clear();
    fixtures::WorkstationSpec spec = Valid();
    spec.post_office.is99_cnf = c.is99;
    spec.post_office.write_is99_cnf = c.is99.has_value();
    if (c.cnf_dir != nullptr) spec.is_cnf_dir = c.cnf_dir;
    Build(spec);
    ASSERT_EQ(LocateMailIni(nullptr), 1);
    EXPECT_EQ(ReadMailSettings(), 0) << c.what;
    std::vector<std::string> expected;
    for (int id : c.messages) expected.push_back(Text(id));
    EXPECT_EQ(Texts(), expected) << c.what;  // the user is still found in freg.dbf
    // Unlike in AValidWorkstation, Host keeps the ini's ZZZ when is99.cnf could not be used.
    EXPECT_EQ(Key("Host"), "ZZZ") << c.what;
  }
}

TEST_F(Configuration, WrongUserOrPasswordAndThePasswordIsNeverShown) {
  struct Case {
    const char* name;
    const char* password;
  } cases[] = {{"IVANOV", "WRONGPW"}, {"PETROV", "SECRET"}};
  for (const Case& c : cases) {
    ResetCoreState();
    capture_->shown.clear();
    keys_written_.clear();
    fixtures::WorkstationSpec spec = Valid();
    spec.name = c.name;
    spec.password = c.password;
    Build(spec);
    ASSERT_EQ(LocateMailIni(nullptr), 1);
    EXPECT_EQ(ReadMailSettings(), 0);
    ASSERT_EQ(Texts(), std::vector<std::string>{Text(5115)});
    // Neither the wrong password nor the registered one appears in the message text.
    EXPECT_EQ(capture_->shown[0].text.find(c.password), std::string::npos);
  }
}

TEST_F(Configuration, IdentityValuesAreTrimmedAndOnlyLatinLettersRaised) {
  fixtures::WorkstationSpec spec = Valid();
  // Trailing blanks go, the Latin x is raised, and the Cyrillic letters stay as given.
  spec.name = platform::cp1251("иванов") + "x  ";
  // Thirty-six characters; only the first 19, "a long password lon", are kept, then raised.
  spec.password = "a long password longer than nineteen";
  Build(spec);
  ASSERT_EQ(LocateMailIni(nullptr), 1);
  EXPECT_EQ(ReadMailSettings(), 0);  // not in the registry
  EXPECT_EQ(TheMailSettings().user_name, platform::cp1251("иванов") + "X");
  EXPECT_EQ(TheMailSettings().password, "A LONG PASSWORD LON");  // cut to 19
}

TEST_F(Configuration, ArchiverSettings) {
  struct Case {
    std::vector<fixtures::IniLine> lines;
    uint32_t arc_min;
    const char* arc_ext;
    int arc;
  } cases[] = {
      {{}, 512, "ARC;ARJ;ICE;LHA;LZH;ZIP;ZOO;HI;", 1},
      {{{"ArcParam", "ARCMIN", "100"}}, 128, "ARC;ARJ;ICE;LHA;LZH;ZIP;ZOO;HI;", 1},
      {{{"ArcParam", "ARCMIN", "4096"}, {"ArcParam", "ARC", "0"}}, 4096, "ARC;ARJ;ICE;LHA;LZH;ZIP;ZOO;HI;", 0},
      {{{"ArcParam", "ARCMIN", "many"}, {"ArcParam", "ARCEXT", "zip;rar;"}}, 128, "ZIP;RAR;", 1},
  };
  // An absent ARCMIN gives 512; 100 and the non-numeric "many" both come out as 128, while 4096 is
  // kept; ARCEXT is raised to ZIP;RAR; and ARC=0 clears arc.
  for (const Case& c : cases) {
    ResetCoreState();
    fixtures::WorkstationSpec spec = Valid();
    spec.ini = c.lines;
    Build(spec);
    ASSERT_EQ(LocateMailIni(nullptr), 1);
    ReadArcParam();
    const ArcSettings& arc = TheMailSettings().arc;
    EXPECT_EQ(arc.arc_min, c.arc_min);
    EXPECT_EQ(arc.arc_ext, c.arc_ext);
    EXPECT_EQ(arc.arc, c.arc);
    // No case sets the pack or unpack parameters, and both come out the same every time.
    EXPECT_EQ(arc.pack_par, "-wSH");
    EXPECT_EQ(arc.unpack_par, "-o");
  }
}

}  // namespace
}  // namespace ulmex

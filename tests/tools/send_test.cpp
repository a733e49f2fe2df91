// ulmex send between the two workstations of a post office made by ulmex-po, seen through
// ulmex list and ulmex-po check.
#include <cstdlib>

#include "fixtures/held_file.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class SendTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }
};

TEST_F(SendTest, ALetterWithTextAndFileReachesItsRecipients) {
  const fs::path report = root() / "report.doc";
  fixtures::WriteFile(report, std::string(2000, 'r'));
  const ToolRun sent = Client({"send", "--to", "ivanov.aaa", "--to", "gate.bbb", "--subject", "Отчёт", "--text",
                               "Строка 1\nСтрока 2\n", report.string(), "--keep-copy"},
                              "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, "IVANOV.AAA: delivered into the box\nGATE.BBB: handed to its node\n");
  EXPECT_EQ(fs::file_size(mail() / "BBB.BOX"), 13u);  // one entry for the node

  const ToolRun listed = Client({"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json letters = nlohmann::json::parse(listed.out);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0]["subject"], "Отчёт");
  EXPECT_EQ(letters[0]["sender"]["address"], "PETROV.AAA");
  ASSERT_EQ(letters[0]["files"].size(), 2u);
  EXPECT_EQ(letters[0]["files"][0]["name"], "QZMAIL.TXT");
  EXPECT_EQ(letters[0]["files"][1]["name"], "REPORT.DOC");
  // The text travels as the letter's text file in the DOS code page with DOS line ends (too
  // small to be packed, so the stored file is a plain copy).
  EXPECT_EQ(letters[0]["files"][0]["packed"], false);
  const std::string stored = letters[0]["files"][0]["storedFile"];
  EXPECT_EQ(fixtures::ReadFile(mail() / "MAILFIL" / stored), platform::cp866("Строка 1\r\nСтрока 2\r\n"));
  // The sender's local box keeps the sent copy, as asked.
  const ToolRun local = Client({"list", "--box", "local-out", "--json"}, "ws2");
  ASSERT_EQ(local.status, 0) << local.err;
  const nlohmann::json outgoing = nlohmann::json::parse(local.out);
  ASSERT_EQ(outgoing.size(), 1u);
  EXPECT_EQ(outgoing[0]["status"], 19);
  EXPECT_EQ(outgoing[0]["subject"], "Отчёт");
  // The stored files are where the records say, and nothing else is.
  const ToolRun check = Po({"check", po().string()});
  EXPECT_EQ(check.status, 0) << check.out;
  // The temporary text file went with the sending.
  EXPECT_TRUE(fs::exists(report));
}

// The post office keeps file names in the DOS code page: a Cyrillic host name goes in
// converted, not as cut UTF-8 bytes; a character the code page lacks takes its common form,
// else "_", and the user is told. Two host names that the code page cannot tell apart still
// send each its own file.
TEST_F(SendTest, CyrillicFileNamesReachTheRecordInTheDosCodePage) {
  const fs::path dir = root() / "папка с файлами";
  fs::create_directories(dir);
  fixtures::WriteFile(dir / "Отчёт за май.txt", "текст");
  fixtures::WriteFile(dir / "Смета€.doc", "смета");
  fixtures::WriteFile(dir / "日本.txt", "japan");
  fixtures::WriteFile(dir / "__.txt", "underscores");  // the DOS name of 日本.txt, taken
  const ToolRun sent = Client({"send", "--to", "ivanov.aaa", "--subject", "Файлы", (dir / "Отчёт за май.txt").string(),
                               (dir / "Смета€.doc").string(), (dir / "日本.txt").string()},
                              "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.err,
            "ulmex: Отчёт за май.txt goes as Отчёт за.TXT\n"
            "ulmex: Смета€.doc goes as СметаEUR.DOC\n"
            "ulmex: warning: the file name 日本.txt has characters the DOS code page lacks, sent as \"_\": 日 本 "
            "(the letter names it __.TXT)\n");
  const ToolRun listed = Client({"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json letters = nlohmann::json::parse(listed.out);
  ASSERT_EQ(letters.size(), 1u);
  const nlohmann::json& files = letters[0]["files"];
  ASSERT_EQ(files.size(), 3u);
  const char* const names[] = {"Отчёт за.TXT", "СметаEUR.DOC", "__.TXT"};
  const char* const contents[] = {"текст", "смета", "japan"};
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i]["name"], names[i]);
    EXPECT_EQ(fixtures::ReadFile(mail() / "MAILFIL" / files[i]["storedFile"].get<std::string>()), contents[i]) << names[i];
  }
  // The link the client made for 日本.txt went with the sending; the files stay.
  EXPECT_TRUE(fs::exists(dir / "日本.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

// Subject and text: what has a common form takes it silently; the rest becomes "?" with a
// warning that names the characters and the field, before the letter goes.
TEST_F(SendTest, TextTheCodePageLacksIsTransliteratedOrNamed) {
  const ToolRun sent = Client({"send", "--to", "ivanov.aaa", "--subject", "Привет — тема «Ёж» №5", "--text",
                               "Итак… ‘да’ ☺ 日\n"},
                              "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.err, "ulmex: warning: the text has characters the DOS code page lacks, sent as \"?\": ☺ 日\n");
  const nlohmann::json letters = nlohmann::json::parse(Client({"list", "--json"}).out);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0]["subject"], "Привет - тема \"Ёж\" №5");
  const std::string stored = letters[0]["files"][0]["storedFile"];
  EXPECT_EQ(fixtures::ReadFile(mail() / "MAILFIL" / stored), platform::cp866("Итак... 'да' ? ?\r\n"));

  const ToolRun subject = Client({"send", "--to", "ivanov.aaa", "--subject", "日本", "--text", "x"}, "ws2");
  ASSERT_EQ(subject.status, 0) << subject.err;
  EXPECT_EQ(subject.err, "ulmex: warning: the subject has characters the DOS code page lacks, sent as \"?\": 日 本\n");
}

TEST_F(SendTest, ALetterThatReachesNobodyFails) {
  const ToolRun sent = Client({"send", "--to", "NOBODY.AAA", "--subject", "lost", "--text", "x"}, "ws2");
  EXPECT_EQ(sent.status, 1);
  EXPECT_EQ(sent.out, "NOBODY.AAA: not delivered: no box for this address\n");
  EXPECT_NE(sent.err.find("none of its recipients"), std::string::npos);
}

TEST_F(SendTest, AReaderOfTheRecipientsBoxDoesNotKeepTheLetterOut) {
  // Another workstation lists IVANOV's box while the letter goes out.
  const fixtures::HeldFile reader(mail() / "IVANOV.BOX", "rb", SH_DENYNONE);
  ASSERT_TRUE(reader.held());
  const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--subject", "now", "--text", "x"}, "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, "IVANOV.AAA: delivered into the box\n");
  EXPECT_EQ(fs::file_size(mail() / "IVANOV.BOX"), 13u);
}

TEST_F(SendTest, WithoutTheLogOnTheLetterWaitsInTheLocalBox) {
  // Another workstation holds PETROV's presence file, so PETROV cannot log on here.
  const fs::path presence = mail() / "PETROV.LOC";
  fixtures::WriteFile(presence, "");
  const char* previous = getenv("ULMEX_ROOT");
  const std::string saved = previous ? previous : "";
  setenv("ULMEX_ROOT", machine("ws2").c_str(), 1);
  platform::reset_drive_map();
  const auto held_at = platform::host_to_dos(presence.string());
  ASSERT_TRUE(held_at);
  platform::DosFile* held = platform::_fsopen(held_at->c_str(), "r+b", SH_DENYRW);
  ASSERT_NE(held, nullptr);

  const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--subject", "later", "--text", "x"}, "ws2");
  platform::fclose(held);
  if (previous) setenv("ULMEX_ROOT", saved.c_str(), 1); else unsetenv("ULMEX_ROOT");
  platform::reset_drive_map();

  EXPECT_EQ(sent.status, 3);  // cannot log on
  EXPECT_NE(sent.err.find("kept in the local box"), std::string::npos) << sent.err;
  EXPECT_EQ(fs::file_size(mail() / "MAIL.BOX"), 0u);
  const nlohmann::json outgoing = nlohmann::json::parse(Client({"list", "--box", "local-out", "--json"}, "ws2").out);
  ASSERT_EQ(outgoing.size(), 1u);
  EXPECT_EQ(outgoing[0]["status"], 17);  // saved, not sent
}

TEST_F(SendTest, BadSendLinesAreUsageErrors) {
  const std::string missing = (root() / "missing.doc").string();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"send", "--subject", "s"},                                                  // no --to
           {"send", "--to", "IVANOV.AAA"},                                              // no --subject
           {"send", "--to", "IVANOV.AAA", "--subject", "s", missing},
           {"send", "--to", "IVANOV.AAA", "--subject", "s", "--text", "a", "--text-file", missing},
           {"send", "--to", "IVANOV.AAA", "--subject", std::string(251, 's')}}) {
    const ToolRun run = Client(args, "ws2");
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_FALSE(run.err.empty());
  }
  EXPECT_EQ(fs::file_size(mail() / "MAIL.BOX"), 0u);
}

}  // namespace
}  // namespace tool_tests

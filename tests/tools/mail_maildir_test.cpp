// ulmex receive --maildir: letters become messages that an independent reader (Python's
// email package) reads back equal; a letter is delivered once, also across a kill.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "mail_fixture.h"
#include "platform/codepage.h"

extern char** environ;

namespace tool_tests {
namespace {

using ::testing::HasSubstr;

// Prints what a message holds, one field a line, attachments as name and SHA-256.
constexpr const char* kReadMessage = R"(
import email, email.policy, hashlib, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
assert not m.defects, m.defects
print('subject=' + m['Subject'])
print('from=' + str(m['From']))
print('to=' + str(m['To']))
print('id=' + m['Message-ID'])
print('date=' + str(m['Date'].datetime.replace(tzinfo=None)))
body = m.get_body(('plain',))
print('text=' + body.get_content().replace('\n', '|'))
for part in m.iter_attachments():
    print('file=' + part.get_filename() + ' ' + hashlib.sha256(part.get_payload(decode=True)).hexdigest())
)";

constexpr const char* kSha256 = R"(
import hashlib, sys
print(hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest())
)";

class MaildirTest : public MailTest {
 protected:
  // A letter from IVANOV to PETROV: a Cyrillic subject and text, a file of 5 MB and one
  // with a Cyrillic name with a blank.
  void SendLetter() {
    std::mt19937 random(30);
    std::string big(5 * 1024 * 1024, '\0');
    for (char& c : big) c = static_cast<char>(random());
    std::ofstream(root() / "Отчёт 1.bin", std::ios::binary) << big;
    std::ofstream(root() / "План А.txt", std::ios::binary) << "Пункт первый\n";
    const ToolRun sent = Client({"send", "--to", "PETROV.AAA", "--subject", "Отчёт за декабрь: итоги", "--text",
                                 "Здравствуйте!\nВо вложении отчёт.", (root() / "Отчёт 1.bin").string(),
                                 (root() / "План А.txt").string()});
    ASSERT_EQ(sent.status, 0) << sent.err;
  }
  std::string Sha(const std::filesystem::path& file) {
    std::string out = Python(kSha256, {file.string()}).out;
    return out.substr(0, out.find('\n'));
  }
};

TEST_F(MaildirTest, LetterReadsBackEqualAndGoesBackInThroughSendmail) {
  SendLetter();
  const std::filesystem::path maildir = root() / "Почта petrov";
  const ToolRun received = Client({"receive", "--maildir", maildir.string(), "--all"}, "ws2");
  ASSERT_EQ(received.status, 0) << received.err;
  const auto messages = Messages(maildir);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(maildir / "tmp"));

  const CommandRun read = Python(kReadMessage, {messages[0].string()});
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_THAT(read.out, HasSubstr("subject=Отчёт за декабрь: итоги\n"));
  EXPECT_THAT(read.out, HasSubstr("from=ivanov@aaa.example.org\n"));
  EXPECT_THAT(read.out, HasSubstr("to=petrov@aaa.example.org\n"));
  EXPECT_THAT(read.out, HasSubstr("id=<ulmex."));
  EXPECT_THAT(read.out, HasSubstr("text=Здравствуйте!|Во вложении отчёт.\n"));
  EXPECT_THAT(read.out, HasSubstr("file=Отчёт 1.BIN " + Sha(root() / "Отчёт 1.bin") + "\n"));
  EXPECT_THAT(read.out, HasSubstr("file=План А.TXT " + Sha(root() / "План А.txt") + "\n"));

  // Nothing more to receive: the Maildir keeps its one message.
  ASSERT_EQ(Client({"receive", "--maildir", maildir.string(), "--all"}, "ws2").status, 0);
  EXPECT_EQ(Messages(maildir).size(), 1u);

  // The same message back through sendmail: the letter IVANOV gets is the one he sent.
  const ToolRun submitted = ClientWith({"sendmail", "-i", "Ivanov@AAA.example.org"}, ReadAll(messages[0]), "ws2");
  ASSERT_EQ(submitted.status, 0) << submitted.err;
  const ToolRun back = Client({"receive", "--all", "--into", (root() / "back").string()});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_THAT(back.out, HasSubstr("Отчёт за декабрь: итоги"));
  EXPECT_EQ(ReadAll(LetterTextIn(root() / "back")), "Здравствуйте!\nВо вложении отчёт.");
  EXPECT_EQ(Sha(root() / "back" / "Отчёт 1.BIN"), Sha(root() / "Отчёт 1.bin"));
  EXPECT_EQ(ReadAll(root() / "back" / "План А.TXT"), "Пункт первый\n");
}

TEST_F(MaildirTest, BroadcastLetterSeenTwiceIsDeliveredOnce) {
  ASSERT_EQ(Client({"send", "--to", "VSEM.AAA", "--subject", "Всем", "--text", "Собрание в пять"}).status, 0);
  const std::filesystem::path maildir = root() / "md";
  for (int run = 0; run < 2; ++run) {
    const ToolRun received = Client({"receive", "--maildir", maildir.string(), "--box", "broadcast", "--all"}, "ws2");
    ASSERT_EQ(received.status, 0) << received.err;
    if (run == 1) {
      EXPECT_THAT(received.out, HasSubstr("in the Maildir already"));
    }
  }
  EXPECT_EQ(Messages(maildir).size(), 1u);
  // A mail program moves it into cur with its flags: still the same message.
  const auto message = Messages(maildir)[0];
  std::filesystem::rename(message, maildir / "cur" / (message.filename().string() + ":2,S"));
  ASSERT_EQ(Client({"receive", "--maildir", maildir.string(), "--box", "broadcast", "--all"}, "ws2").status, 0);
  EXPECT_EQ(Messages(maildir).size(), 1u);
}

// Programs that receive into one Maildir at once: the broadcast letter they all see is
// delivered once.
TEST_F(MaildirTest, ProgramsAtOnceDeliverALetterOnce) {
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(Client({"send", "--to", "VSEM.AAA", "--subject", "Всем сразу " + std::to_string(i), "--text", "т"}).status, 0);
  const std::filesystem::path maildir = root() / "md";
  std::vector<std::unique_ptr<StartedTool>> running;
  for (const char* ws : {"ws1", "ws2", "ws1", "ws2"})
    running.push_back(std::make_unique<StartedTool>(
        "ulmex", Launch{.args = {"receive", "--maildir", maildir.string(), "--box", "broadcast", "--all"},
                        .machine_root = machine(ws)}));
  for (auto& tool : running) {
    const ToolRun run = tool->Finish();
    EXPECT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(Messages(maildir).size(), 5u);
}

// Killed after the message is in the Maildir and before the library hears that the letter
// was taken: the next receive finds it there, delivers nothing twice, and the letter is
// received.
TEST_F(MaildirTest, KillAfterTheMessageIsWrittenLeavesOneMessage) {
  SendLetter();
  const std::filesystem::path maildir = root() / "md";
  // Standard output a full pipe: the line printed after the message is written blocks.
  int out[2];
  ASSERT_EQ(::pipe2(out, O_NONBLOCK), 0);
  const std::string filler(4096, 'x');
  while (::write(out[1], filler.data(), filler.size()) > 0) {
  }
  ::fcntl(out[1], F_SETFL, 0);
  std::vector<std::string> env_strings = {"ULMEX_ROOT=" + machine("ws2").string(), "ULMEX_UI=headless",
                                          "PATH=/usr/bin:/bin"};
  const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ulmex").string();
  std::vector<std::string> arg_strings = {program, "receive", "--maildir", maildir.string(), "--all"};
  std::vector<char*> argv, env;
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  for (int i = 0; i < 600 && Messages(maildir).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  ASSERT_EQ(Messages(maildir).size(), 1u);

  const ToolRun again = Client({"receive", "--maildir", maildir.string(), "--all"}, "ws2");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("in the Maildir already"));
  EXPECT_EQ(Messages(maildir).size(), 1u);
  // Received: neither the box nor the local box holds it any more.
  EXPECT_EQ(Client({"list"}, "ws2").out, "");
  EXPECT_EQ(Client({"list", "--box", "local-in"}, "ws2").out, "");
}

TEST_F(MaildirTest, DisplayNamesFromTheAddressBookAndTheDomainOfThePostOffice) {
  ASSERT_EQ(Client({"address", "add", "individual", "--description", "Иван Иванов", "--name", "IVANOV", "--host", "AAA"}, "ws2").status, 0);
  // PETROV (the second record) has a full name in the registry, as other programs keep it.
  {
    std::fstream registry(po() / "freg.dbf", std::ios::in | std::ios::out | std::ios::binary);
    auto word = [&](std::streamoff at, int bytes) {
      unsigned char b[4] = {};
      registry.seekg(at);
      registry.read(reinterpret_cast<char*>(b), bytes);
      return b[0] | b[1] << 8 | (bytes == 4 ? b[2] << 16 | b[3] << 24 : 0);
    };
    const int header = word(8, 2), record = word(10, 2), full_name = word(32 + 2 * 32 + 12, 4);
    registry.seekp(header + record + full_name);
    registry << platform::cp866("Пётр Петров");
  }
  ASSERT_EQ(Client({"send", "--to", "PETROV.AAA", "--subject", "Имя", "--text", "т"}).status, 0);
  ASSERT_EQ(Client({"receive", "--maildir", (root() / "md").string(), "--all"}, "ws2").status, 0);
  const CommandRun read = Python(kReadMessage, {Messages(root() / "md").at(0).string()});
  EXPECT_THAT(read.out, HasSubstr("from=Иван Иванов <ivanov@aaa.example.org>\n")) << read.out;
  EXPECT_THAT(read.out, HasSubstr("to=Пётр Петров <petrov@aaa.example.org>\n")) << read.out;

  // Without a domain a user is name@node only.
  PoOk({"domain", po().string(), "--none"});
  EXPECT_EQ(Po({"domain", po().string()}).out, "(none)\n");
  EXPECT_EQ(ClientWith({"sendmail", "-i", "petrov@aaa.example.org"}, "Subject: s\n\nt\n").status, 67);
  EXPECT_EQ(ClientWith({"sendmail", "-i", "petrov@aaa"}, "Subject: s\n\nt\n").status, 0);
  // A domain is checked and kept in lower case.
  EXPECT_EQ(Po({"domain", po().string(), "bad..example"}).status, 2);
  EXPECT_EQ(Po({"domain", po().string(), "-x.example"}).status, 2);
  PoOk({"domain", po().string(), "Mail.Example.NET"});
  EXPECT_EQ(Po({"domain", po().string()}).out, "mail.example.net\n");
  EXPECT_EQ(ClientWith({"sendmail", "-i", "PETROV@aaa.mail.example.net"}, "Subject: s\n\nt\n").status, 0);
  // And given to a new post office at once.
  PoOk({"init", (root() / "po2").string(), "--node", "BBB", "--domain", "Example.COM"});
  EXPECT_EQ(Po({"domain", (root() / "po2").string()}).out, "example.com\n");
  // The sent box holds receipts, not letters.
  EXPECT_EQ(Client({"receive", "--maildir", (root() / "md").string(), "--box", "sent", "--all"}).status, 2);
}

}  // namespace
}  // namespace tool_tests

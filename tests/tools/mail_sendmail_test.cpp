// ulmex sendmail and ulmex deliver: messages from mail programs and scripts become letters;
// recipients in every form the post office knows; hostile messages give a clear error or a
// sound letter, and nothing outside.
#include <sys/resource.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "mail_fixture.h"

namespace tool_tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Exit statuses expected from ulmex sendmail and deliver; they carry the sysexits.h values, so a
// mail program using the tool as its transport can tell a usage error, a bad message, an unknown
// user and a temporary failure apart.
constexpr int kExOk = 0, kExUsage = 64, kExDataErr = 65, kExNoUser = 67, kExTempFail = 75;

// The body argument must begin with the blank line that ends the header block. For example,
// Message("Subject: x\n", "\ny\n") gives From, To, Subject and MIME-Version headers, then a blank
// line, then y.
std::string Message(const std::string& headers, const std::string& body) {
  return "From: someone@example.com\nTo: petrov@aaa\n" + headers + "MIME-Version: 1.0\n" + body;
}

TEST_F(MailTest, RecipientsInEveryForm) {
  // User inet is later the user of workstation ws3, whose box must show the letter sent through
  // the Internet gateway.
  PoOk({"user", "add", po().string(), "inet", "--password", "gw"});
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string box;  // whose box gets the letter ("" none)
  } cases[] = {
      {{"petrov@aaa"}, kExOk, "ws2"},
      {{"PETROV@AAA.EXAMPLE.ORG"}, kExOk, "ws2"},
      {{"PETROV.AAA"}, kExOk, "ws2"},
      {{"<petrov@aaa.example.org>"}, kExOk, "ws2"},
      {{"nobody@aaa.example.org"}, kExNoUser, ""},
      {{"petrov@aaa.example.com"}, kExNoUser, ""},  // an Internet address, and no gateway yet
      {{"-t"}, kExOk, "ws2"},                       // the message's To
      {{}, kExUsage, ""},
      {{"-x", "petrov@aaa"}, kExUsage, ""},
  };
  // Each case runs sendmail with -oi plus the case's arguments. Every case uses the same subject,
  // so the box is emptied after each check.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"sendmail", "-oi"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = ClientWith(args, Message("Subject: Проверка\n", "\nТекст\n"));
    // The case's arguments and stderr are printed on failure, showing which address form went
    // wrong.
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args) << run.err;
    if (!c.box.empty()) {
      const ToolRun listed = Client({"list"}, c.box);
      EXPECT_THAT(listed.out, HasSubstr("Проверка")) << ::testing::PrintToString(c.args);
      // Receiving every letter empties ws2's box, so the next case's HasSubstr check cannot pass
      // on a letter left behind by an earlier case.
      ASSERT_EQ(Client({"receive", "--all", "--into", (root() / "in").string()}, c.box).status, 0);
    }
  }
  // With a gateway in the address book, other Internet addresses go through it.
  ASSERT_EQ(Client({"address", "add", "gateway", "--description", "Internet", "--name", "INET", "--host", "AAA"}).status, 0);
  const ToolRun out = ClientWith({"sendmail", "-i", "Someone@Example.COM"}, Message("Subject: Наружу\n", "\nТекст\n"));
  ASSERT_EQ(out.status, kExOk) << out.err;
  // An address longer than a letter's record holds is refused, not cut.
  const ToolRun long_address = ClientWith({"sendmail", "-i", std::string(240, 'a') + "@example.com"}, Message("Subject: x\n", "\ny\n"));
  EXPECT_EQ(long_address.status, kExNoUser);
  EXPECT_THAT(long_address.err, HasSubstr("too long"));
  // Configures ws3 for user inet; the letter sent to the outside address must be found in that
  // user's box.
  ASSERT_EQ(Po({"workstation", "--user", "inet", "--password", "gw", "--post-office", po().string(), "--local",
                (root() / "local3").string()},
               "ws3")
                .status,
            0);
  const ToolRun gateway_box = Client({"list", "--json"}, "ws3");
  EXPECT_THAT(gateway_box.out, HasSubstr("Наружу"));
}

// -Smta points s-nail at the sendmail link as its transport. -Ssendwait makes it wait for that
// program's exit status, so a refused submission fails the shell command.
TEST_F(MailTest, MailProgramSubmitsThroughSendmail) {
  // The attachment name is Cyrillic with a lower-case extension; it is later expected on disk as
  // Смета.TXT, the extension upper-cased.
  std::ofstream(root() / "Смета.txt") << "итого 100\n";
  std::ofstream(root() / "body.txt") << "Добрый день!\n";
  const CommandRun sent = Shell("s-nail -:/ -Sv15-compat -Sttycharset=utf-8 -Smta='" + SendmailLink().string() +
                                "' -Ssendwait -s 'Тема из почтовой программы' -a '" + (root() / "Смета.txt").string() +
                                "' petrov@aaa.example.org < '" + (root() / "body.txt").string() + "'");
  ASSERT_EQ(sent.status, 0) << sent.out;
  const ToolRun received = Client({"receive", "--all", "--into", (root() / "in").string()}, "ws2");
  ASSERT_EQ(received.status, 0) << received.err;
  EXPECT_THAT(received.out, HasSubstr("IVANOV.AAA  Тема из почтовой программы"));
  // The body becomes the letter's text, and the attachment becomes its own file in the same
  // receive directory.
  EXPECT_EQ(ReadAll(LetterTextIn(root() / "in")), "Добрый день!\n");
  EXPECT_EQ(ReadAll(root() / "in" / "Смета.TXT"), "итого 100\n");
}

// Each command given a help flag, even after other arguments, prints usage and exits 0 without
// acting. The message on standard input must not be sent, and the maildir named before --help must
// not be created.
TEST_F(MailTest, HelpOfTheInternetCommandsDoesNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* first_line;
  } cases[] = {
      {{"sendmail", "--help"}, "usage: ulmex sendmail"},
      {{"deliver", "petrov", "-h"}, "usage: ulmex deliver"},
      {{"gateway", "--help"}, "usage: ulmex gateway"},
      {{"receive", "--maildir", "md", "--help"}, "usage: ulmex receive"},
  };
  for (const Case& c : cases) {
    const ToolRun run = ClientWith(c.args, "Subject: x\n\ny\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can only match at offset 0, so this checks that stdout starts with the
    // usage line.
    EXPECT_EQ(run.out.rfind(c.first_line, 0), 0u) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(root() / "md"));
  // ws2's box is still empty, so none of the four runs delivered the message fed on standard
  // input.
  EXPECT_EQ(Client({"list"}, "ws2").out, "");
}

// cron's own command line, to a user named as on the local system.
TEST_F(MailTest, CronMailsAUserOfThisNode) {
  // The message as cron writes it: a comment in From, a bare local name in To, and a cron
  // environment header.
  const std::string message = "From: root (Cron Daemon)\nTo: petrov\nSubject: Cron <petrov@host> backup\n"
                              "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n"
                              "X-Cron-Env: <SHELL=/bin/sh>\n\nкопия готова\n";
  // The here-document feeds the message to the sendmail link with cron's options -F, -B8BITMIME
  // and -oem. These must be accepted next to -i, with the recipient given as the bare name petrov.
  const CommandRun sent = Shell("'" + SendmailLink().string() + "' -FCronDaemon -i -B8BITMIME -oem petrov < /dev/stdin <<'EOF'\n" +
                                message + "EOF");
  ASSERT_EQ(sent.status, 0) << sent.out;
  EXPECT_THAT(Client({"list"}, "ws2").out, HasSubstr("Cron <petrov@host> backup"));
  // A bare name that matches no user is refused rather than routed anywhere.
  EXPECT_EQ(ClientWith({"sendmail", "-i", "nosuchuser"}, message).status, kExNoUser);
}

// Renaming the MAIL directory makes the post office unreachable for this one sendmail run. It is
// renamed back before the checks, so send --pending can deliver the letter kept in the local box.
TEST_F(MailTest, PostOfficeAwayKeepsTheLetterAndSaysTempFail) {
  std::filesystem::rename(mail(), po() / "away");
  const ToolRun run = ClientWith({"sendmail", "-i", "petrov@aaa"}, Message("Subject: Потом\n", "\nТекст\n"));
  std::filesystem::rename(po() / "away", mail());
  EXPECT_EQ(run.status, kExTempFail) << run.err;
  EXPECT_THAT(run.err, HasSubstr("waits in the local box"));
  ASSERT_EQ(Client({"send", "--pending"}).status, 0);
  EXPECT_THAT(Client({"list"}, "ws2").out, HasSubstr("Потом"));
}

// deliver runs on ws3, whose user gatein has the INET gateway in its address book, and turns an
// Internet message into a letter for the user named on the command line.
TEST_F(MailTest, DeliverPutsAnInternetMessageIntoTheUsersBox) {
  PoOk({"user", "add", po().string(), "gatein", "--password", "pm"});
  PoOk({"workstation", "--user", "gatein", "--password", "pm", "--post-office", po().string(), "--local",
        (root() / "local3").string()},
       "ws3");
  ASSERT_EQ(Client({"address", "add", "gateway", "--description", "Internet", "--name", "INET", "--host", "AAA"}, "ws3").status, 0);
  // The sender name and the subject are encoded words, and the listing must show the subject
  // decoded. The body holds a line with only a dot, which must stay body text rather than end the
  // message.
  const std::string message = "From: =?utf-8?B?0JjQstCw0L0=?= <John.Smith@Example.com>\nTo: petrov@aaa.example.org\n"
                              "Subject: =?utf-8?B?0KLQtdC80LA=?= =?utf-8?B?INC40Lc=?= Internet\nMIME-Version: 1.0\n"
                              "Content-Type: text/plain; charset=utf-8\n\nПривет снаружи\n.\nи дальше\n";
  // RunLaunch is used here instead of the Client helpers, to pick machine ws3 and pass the message
  // text as standard input.
  const ToolRun run = RunLaunch("ulmex", Launch{.args = {"deliver", "petrov"}, .machine_root = machine("ws3"), .stdin_text = message});
  ASSERT_EQ(run.status, kExOk) << run.err;
  const ToolRun listed = Client({"list", "--json"}, "ws2");
  EXPECT_THAT(listed.out, HasSubstr("Тема из Internet"));
  const ToolRun received = Client({"receive", "--maildir", (root() / "md").string(), "--all"}, "ws2");
  ASSERT_EQ(received.status, 0) << received.err;
  const std::string written = ReadAll(Messages(root() / "md").at(0));
  // The maildir copy shows the sender address in lower case, whatever case the Internet message
  // used.
  EXPECT_THAT(written, HasSubstr("From: john.smith@example.com"));
  EXPECT_EQ(RunLaunch("ulmex", Launch{.args = {"deliver", "nobody"}, .machine_root = machine("ws3"), .stdin_text = message}).status,
            kExNoUser);
  // The post office away: the caller keeps the message and tries again; nothing waits here
  // to arrive a second time.
  std::filesystem::rename(mail(), po() / "away");
  const ToolRun away = RunLaunch("ulmex", Launch{.args = {"deliver", "petrov"}, .machine_root = machine("ws3"), .stdin_text = message});
  std::filesystem::rename(po() / "away", mail());
  // A temporary failure tells the calling transport to keep the message and retry it.
  EXPECT_EQ(away.status, kExTempFail) << away.err;
  EXPECT_EQ(Client({"send", "--pending"}, "ws3").out, "no letters wait in the local box\n");
}

// The array's own terminator is not part of the message. Using sizeof minus one as the length
// keeps the NUL between a and b, which a C-string constructor would stop at.
constexpr char kWithNul[] =
    "Subject: nul\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=n.bin\n\na\0b\n";

TEST_F(MailTest, HostileMessagesGiveAnErrorOrASoundLetter) {
  // Each part opens the next: the part under boundary b(i-1) declares boundary bi. With the top
  // level, that makes 1000 nested multiparts, b0 to b999, and none is closed.
  std::string nested = "Subject: deep\nContent-Type: multipart/mixed; boundary=b0\n\n";
  for (int i = 1; i < 1000; ++i) nested += "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n";
  const std::string megabyte(1024 * 1024, 'a');
  // Builds a two-part message whose second part is a base64 attachment with the given file name,
  // so each path-like name is tried in the same frame.
  auto attachment = [](const std::string& name) {
    return "Content-Type: multipart/mixed; boundary=XX\nSubject: paths\n\n--XX\nContent-Type: text/plain\n\nтекст\n--XX\n"
           "Content-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"" + name +
           "\"\nContent-Transfer-Encoding: base64\n\naGVsbG8=\n--XX--\n";
  };
  // For the NUL case the expected text is N.BIN, the attachment's stored name. The megabyte case
  // looks for only ten a's.
  struct Case {
    std::string name;
    std::string message;
    int status;
    std::string subject;  // of the letter that arrives; "" for none
  } cases[] = {
      {"broken multipart", "Subject: broken\nContent-Type: multipart/mixed; boundary=ZZ\n\n--ZZ\nContent-Type: text/plain\n\nчасть\n", kExOk, "broken"},
      {"8-bit header", "Subject: \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 8bit\n\nтело\n", kExOk, "Привет 8bit"},
      {"8-bit header in the Windows code page", "Subject: \xcf\xf0\xe8\xe2\xe5\xf2\n\nтело\n", kExOk, "Привет"},
      {"a header of a megabyte", "X-Long: " + megabyte + "\nSubject: " + megabyte + "\n\nтело\n", kExOk, "aaaaaaaaaa"},
      {"multiparts a thousand deep", nested, kExDataErr, ""},
      {"NUL bytes", std::string(kWithNul, sizeof kWithNul - 1), kExOk, "N.BIN"},
      {"../../x", attachment("../../x"), kExOk, "paths"},
      {"C:\\x", attachment("C:\\\\x"), kExOk, "paths"},
      {"/etc/x", attachment("/etc/x"), kExOk, "paths"},
  };
  for (const Case& c : cases) {
    // To and MIME-Version are prepended; the case's text supplies the rest of the headers and the
    // body.
    const ToolRun run = ClientWith({"sendmail", "-i", "petrov@aaa"}, "To: petrov@aaa\nMIME-Version: 1.0\n" + c.message);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    // Receiving with --json both reports what arrived and empties the box, so each case sees only
    // its own letter. An empty JSON array means nothing arrived.
    const ToolRun received = Client({"receive", "--all", "--into", (root() / "in").string(), "--json"}, "ws2");
    if (c.subject.empty()) {
      EXPECT_EQ(received.out, "[]\n") << c.name;
    } else {
      EXPECT_THAT(received.out, HasSubstr(c.subject)) << c.name;
    }
  }
  // No header at all: not a message.
  EXPECT_EQ(ClientWith({"sendmail", "-i", "petrov@aaa"}, "\x01\x02\x03").status, kExDataErr);
  // The attachment with a path is just x, in the letter.
  EXPECT_EQ(ReadAll(root() / "in" / "X."), "hello");
  // No file named x was written at these two places outside the receive directory.
  EXPECT_FALSE(std::filesystem::exists(root() / "x"));
  EXPECT_FALSE(std::filesystem::exists("/etc/x"));
}

// The text of a letter: the plain part in its own charset, else the HTML part as text.
TEST_F(MailTest, TextFromPlainOrHtmlParts) {
  struct Case {
    std::string name, body, text;
  } cases[] = {
      {"koi8-r plain", "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n\xf0\xd2\xc9\xd7\xc5\xd4\n",
       "Привет\n"},
      {"html only",
       "Content-Type: text/html; charset=utf-8\n\n<html><head><style>p{}</style></head><body><p>Привет &amp; "
       "мир</p><br>строка</body></html>\n",
       "Привет & мир\n\nстрока\n"},
      {"plain beside html",
       "Content-Type: multipart/alternative; boundary=AA\n\n--AA\nContent-Type: text/html\n\n<b>жирно</b>\n--AA\n"
       "Content-Type: text/plain; charset=utf-8\n\nпросто\n--AA--\n",
       "просто"},  // the line end before a boundary belongs to the boundary
  };
  int n = 0;
  for (const Case& c : cases) {
    const ToolRun run = ClientWith({"sendmail", "-i", "petrov@aaa"}, "To: petrov@aaa\nSubject: t\nMIME-Version: 1.0\n" + c.body);
    ASSERT_EQ(run.status, kExOk) << c.name << run.err;
    // Each case receives into its own directory, in1, in2 and so on, so LetterTextIn finds that
    // case's text alone.
    const std::filesystem::path dir = root() / ("in" + std::to_string(++n));
    ASSERT_EQ(Client({"receive", "--all", "--into", dir.string()}, "ws2").status, 0) << c.name;
    EXPECT_EQ(ReadAll(LetterTextIn(dir)), c.text) << c.name;
  }
}

// A message of 100 MB goes through in bounded memory: parts are streamed through files.
TEST_F(MailTest, LargeMessageInBoundedMemory) {
  // The message is written to a file and passed as a descriptor, so the test itself never holds
  // the 100 MB in memory.
  const std::filesystem::path file = root() / "big.eml";
  {
    std::ofstream out(file, std::ios::binary);
    out << "To: petrov@aaa\nSubject: big\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=BB\n\n--BB\n"
           "Content-Type: application/octet-stream\nContent-Disposition: attachment; filename=big.bin\n"
           "Content-Transfer-Encoding: base64\n\n";
    const std::string line = std::string(76, 'Q') + "\n";  // "QQQQ" is 0x41 0x04 0x10
    // Writes 77-byte lines while fewer than 104857600 bytes are written: 1361787 lines reach
    // 104857599, so one more line runs, giving 1361788 lines and 104857676 bytes.
    for (size_t written = 0; written < 100u * 1024 * 1024; written += line.size()) out << line;
    out << "--BB--\n";
  }
  // The descriptor becomes the child's standard input through stdin_fd, and it is closed once
  // RunLaunch returns.
  const int in = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  const ToolRun run = RunLaunch("ulmex", Launch{.args = {"sendmail", "-i", "petrov@aaa"}, .machine_root = machine(), .stdin_fd = in});
  ::close(in);
  ASSERT_EQ(run.status, kExOk) << run.err;
  // With RUSAGE_CHILDREN, ru_maxrss is the peak resident size of the largest waited-for child, in
  // kilobytes on Linux. It therefore covers the sendmail run and any earlier children of this
  // process.
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed blocks in quarantine and adds shadow memory: the bound is
  // looser, yet still below what the 100 MB message held whole would take.
  constexpr long kMostKilobytes = 192 * 1024;
#else
  // 64 MiB expressed in kilobytes, well under what holding the whole 100 MB message would take.
  constexpr long kMostKilobytes = 64 * 1024;
#endif
  EXPECT_LT(usage.ru_maxrss, kMostKilobytes) << "kilobytes at most in a child";
  // The attachment is listed under its upper-cased name.
  EXPECT_THAT(Client({"list"}, "ws2").out, HasSubstr("BIG.BIN"));
}

}  // namespace
}  // namespace tool_tests

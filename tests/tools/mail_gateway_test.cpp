// ulmex gateway against a real SMTP server on loopback (aiosmtpd): letters out to Internet
// addresses, a server that answers 4xx first, one that refuses for good; back in through
// ulmex deliver; one gateway at a time; settings that others can read refused.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "mail_fixture.h"

extern char** environ;

namespace tool_tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// An SMTP server on 127.0.0.1 at a free port (written to DIR/port) that keeps each message
// as N.eml with its recipients and sender in N.rcpt. MODE: accept; tempfail (every address
// is refused with 451 the first time); reject (addresses beginning with "nobody" get 550);
// hang (the first recipient of all waits a minute for its answer); auth (AUTH as gateway,
// password s3cret, is required).
constexpr const char* kSmtpServer = R"(
import asyncio, os, socket, sys, time
from aiosmtpd.controller import Controller
directory, mode = sys.argv[1], sys.argv[2]
class Handler:
    def __init__(self):
        self.seen = set()
        self.count = 0
    async def handle_RCPT(self, server, session, envelope, address, options):
        if mode == 'reject' and address.startswith('nobody'):
            return '550 5.1.1 <%s>: no such user here' % address
        if mode == 'hang' and not self.seen:
            self.seen.add(address)
            await asyncio.sleep(60)
        if mode == 'tempfail' and address not in self.seen:
            self.seen.add(address)
            return '451 4.3.0 try again later'
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        with open(os.path.join(directory, '%d.eml' % self.count), 'wb') as f:
            f.write(envelope.original_content)
        with open(os.path.join(directory, '%d.rcpt' % self.count), 'w') as f:
            f.write(' '.join(envelope.rcpt_tos) + '\n' + envelope.mail_from + '\n')
        return '250 OK'
probe = socket.socket()
probe.bind(('127.0.0.1', 0))
port = probe.getsockname()[1]
probe.close()
options = {}
if mode == 'auth':
    from aiosmtpd.smtp import AuthResult, LoginPassword
    def authenticator(server, session, envelope, mechanism, data):
        ok = isinstance(data, LoginPassword) and data.login == b'gateway' and data.password == b's3cret'
        return AuthResult(success=ok, handled=False)
    options = dict(authenticator=authenticator, auth_required=True, auth_require_tls=False)
controller = Controller(Handler(), hostname='127.0.0.1', port=port, data_size_limit=None, **options)
controller.start()
with open(os.path.join(directory, 'port.new'), 'w') as f:
    f.write(str(port))
os.rename(os.path.join(directory, 'port.new'), os.path.join(directory, 'port'))
while True:
    time.sleep(3600)
)";

constexpr const char* kReadMessage = R"(
import email, email.policy, hashlib, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
assert not m.defects, m.defects
print('subject=' + m['Subject'])
print('from=' + str(m['From']))
print('to=' + str(m['To']))
print('text=' + m.get_body(('plain',)).get_content().replace('\n', '|'))
for part in m.iter_attachments():
    print('file=' + part.get_filename() + ' ' + hashlib.sha256(part.get_payload(decode=True)).hexdigest())
)";

// The server as a process of the test, stopped by its pid.
class SmtpServer {
 public:
  SmtpServer(const std::filesystem::path& dir, const std::string& mode) : dir_(dir) {
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "server.py").string();
    std::ofstream(script) << kSmtpServer;
    std::vector<std::string> args = {"/usr/bin/python3", script, dir.string(), mode};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
    for (int i = 0; i < 200 && !std::filesystem::exists(dir / "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(dir / "port") >> port_;
  }
  ~SmtpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }
  std::vector<std::filesystem::path> Messages() const {
    std::vector<std::filesystem::path> found;
    for (int n = 1; std::filesystem::exists(dir_ / (std::to_string(n) + ".eml")); ++n)
      found.push_back(dir_ / (std::to_string(n) + ".eml"));
    return found;
  }
  std::string Envelope(int n) const {
    std::ifstream in(dir_ / (std::to_string(n) + ".rcpt"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return text;
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class GatewayTest : public MailTest {
 protected:
  void SetUp() override {
    MailTest::SetUp();
    // The gateway's mailbox INET, its workstation ws3; GATEIN's ws4 delivers what comes in.
    PoOk({"user", "add", po().string(), "inet", "--password", "gw"});
    PoOk({"user", "add", po().string(), "gatein", "--password", "gi"});
    PoOk({"workstation", "--user", "inet", "--password", "gw", "--post-office", po().string(), "--local",
          (root() / "local3").string()},
         "ws3");
    PoOk({"workstation", "--user", "gatein", "--password", "gi", "--post-office", po().string(), "--local",
          (root() / "local4").string()},
         "ws4");
    for (const char* ws : {"ws1", "ws4"})
      ASSERT_EQ(Client({"address", "add", "gateway", "--description", "Internet", "--name", "INET", "--host", "AAA"}, ws).status, 0);
  }

  std::string Settings(int port, const std::string& extra = "") {
    const std::filesystem::path dir = root() / "gateway";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "settings";
    std::ofstream(file) << "# the test's server\nsmtp = smtp://127.0.0.1:" << port
                        << "\nstarttls = no\nretry = 1\npoll = 1\nspool = " << (dir / "spool").string() << "\n"
                        << extra;
    ::chmod(file.c_str(), 0600);
    return file.string();
  }

  ToolRun GatewayOnce(const std::string& settings) { return Client({"gateway", "--settings", settings, "--once"}, "ws3"); }

  std::string Sha(const std::filesystem::path& file) {
    std::string out = Python("import hashlib,sys\nprint(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())\n",
                             {file.string()})
                          .out;
    return out.substr(0, out.find('\n'));
  }
};

TEST_F(GatewayTest, OutOverSmtpAndBackInThroughDeliver) {
  SmtpServer server(root() / "smtp", "accept");
  ASSERT_GT(server.port(), 0);
  std::mt19937 random(4);
  std::string big(5 * 1024 * 1024, '\0');
  for (char& c : big) c = static_cast<char>(random());
  std::ofstream(root() / "Отчёт 1.bin", std::ios::binary) << big;
  std::ofstream(root() / "План А.txt") << "Пункт первый\n";
  ASSERT_EQ(Client({"send", "--to", "INET.AAA\\john@example.com", "--subject", "Отчёт наружу", "--text",
                    "Здравствуйте, Джон!\nОтчёт во вложении.", (root() / "Отчёт 1.bin").string(),
                    (root() / "План А.txt").string()})
                .status,
            0);
  const ToolRun run = GatewayOnce(Settings(server.port()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("delivered <ulmex."));
  ASSERT_EQ(server.Messages().size(), 1u);
  EXPECT_THAT(server.Envelope(1), HasSubstr("john@example.com"));
  EXPECT_THAT(server.Envelope(1), HasSubstr("ivanov@aaa.example.org"));
  const CommandRun read = Python(kReadMessage, {server.Messages()[0].string()});
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_THAT(read.out, HasSubstr("subject=Отчёт наружу\n"));
  EXPECT_THAT(read.out, HasSubstr("text=Здравствуйте, Джон!|Отчёт во вложении.\n"));
  EXPECT_THAT(read.out, HasSubstr("file=Отчёт 1.BIN " + Sha(root() / "Отчёт 1.bin")));
  // The gateway's box is empty, and a second round sends nothing again.
  EXPECT_EQ(Client({"list"}, "ws3").out, "");
  ASSERT_EQ(GatewayOnce(Settings(server.port())).status, 0);
  EXPECT_EQ(server.Messages().size(), 1u);

  // John's answer: the message comes back in through the delivery agent, to IVANOV.
  const ToolRun in = RunLaunch("ulmex", Launch{.args = {"deliver", "ivanov", "--gateway", "Internet"},
                                               .machine_root = machine("ws4"),
                                               .stdin_text = ReadAll(server.Messages()[0])});
  ASSERT_EQ(in.status, 0) << in.err;
  const ToolRun back = Client({"receive", "--all", "--into", (root() / "back").string(), "--json"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_THAT(back.out, HasSubstr("Отчёт наружу"));
  EXPECT_EQ(ReadAll(LetterTextIn(root() / "back")), "Здравствуйте, Джон!\nОтчёт во вложении.");
  EXPECT_EQ(Sha(root() / "back" / "Отчёт 1.BIN"), Sha(root() / "Отчёт 1.bin"));
  EXPECT_EQ(ReadAll(root() / "back" / "План А.TXT"), "Пункт первый\n");
}

TEST_F(GatewayTest, RefusedForNowIsTriedAgain) {
  SmtpServer server(root() / "smtp", "tempfail");
  const std::string settings = Settings(server.port());
  ASSERT_EQ(ClientWith({"sendmail", "-i", "someone@example.com"}, "Subject: Позже\n\nТекст\n").status, 0);
  const ToolRun first = GatewayOnce(settings);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("deferred"));
  EXPECT_THAT(first.out, HasSubstr("451 4.3.0 try again later"));
  EXPECT_TRUE(server.Messages().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const ToolRun second = GatewayOnce(settings);
  EXPECT_THAT(second.out, HasSubstr("delivered"));
  EXPECT_EQ(server.Messages().size(), 1u);
  // Nobody was told of a failure.
  EXPECT_EQ(Client({"list"}).out, "");
}

TEST_F(GatewayTest, RefusedForGoodComesBackToTheSender) {
  SmtpServer server(root() / "smtp", "reject");
  ASSERT_EQ(Client({"send", "--to", "INET.AAA\\nobody@example.com", "--to", "INET.AAA\\john@example.com", "--subject",
                    "Двоим", "--text", "Текст"})
                .status,
            0);
  const ToolRun run = GatewayOnce(Settings(server.port()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("refused"));
  EXPECT_EQ(server.Messages().size(), 1u);  // john's
  const ToolRun notice = Client({"receive", "--all", "--into", (root() / "notice").string()});
  ASSERT_EQ(notice.status, 0) << notice.err;
  EXPECT_THAT(notice.out, HasSubstr("Undelivered: Двоим"));
  const std::string text = ReadAll(LetterTextIn(root() / "notice"));
  EXPECT_THAT(text, HasSubstr("nobody@example.com"));
  EXPECT_THAT(text, HasSubstr("550 5.1.1"));
  EXPECT_THAT(text, Not(HasSubstr("john@")));
  // A letter to the gateway's mailbox itself comes back the same way.
  ASSERT_EQ(Client({"send", "--to", "INET.AAA", "--subject", "Шлюзу", "--text", "т"}).status, 0);
  ASSERT_EQ(GatewayOnce(Settings(server.port())).status, 0);
  const ToolRun back = Client({"list"});
  EXPECT_THAT(back.out, HasSubstr("Undelivered: Шлюзу"));
}

// A gateway killed while it talks to the server: the letter is in the spool, and the next
// gateway delivers it, once.
TEST_F(GatewayTest, KilledGatewayLosesNothing) {
  SmtpServer server(root() / "smtp", "hang");
  const std::string settings = Settings(server.port());
  ASSERT_EQ(ClientWith({"sendmail", "-i", "someone@example.com"}, "Subject: Не потерять\n\nТекст\n").status, 0);
  {
    StartedTool running("ulmex", Launch{.args = {"gateway", "--settings", settings, "--once"}, .machine_root = machine("ws3")});
    const std::filesystem::path spool = root() / "gateway" / "spool";
    auto taken = [&] {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(spool, error))
        if (entry.is_directory() && entry.path().extension() != ".new") return true;
      return false;
    };
    for (int i = 0; i < 200 && !taken(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(taken());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }  // killed
  EXPECT_EQ(Client({"list"}, "ws3").out, "");  // out of the box, into the spool
  const ToolRun again = GatewayOnce(settings);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("delivered"));
  EXPECT_EQ(server.Messages().size(), 1u);
  ASSERT_EQ(GatewayOnce(settings).status, 0);
  EXPECT_EQ(server.Messages().size(), 1u);
}

// STARTTLS is demanded unless the settings say otherwise: a server without it gets nothing,
// and the letter waits.
TEST_F(GatewayTest, NoMessageInTheClearWithoutStarttls) {
  SmtpServer server(root() / "smtp", "accept");
  std::string settings = Settings(server.port());
  std::string text = ReadAll(settings);
  text.replace(text.find("starttls = no\n"), 14, "");
  std::ofstream(settings) << text;
  ASSERT_EQ(ClientWith({"sendmail", "-i", "someone@example.com"}, "Subject: Тайна\n\nТекст\n").status, 0);
  const ToolRun run = GatewayOnce(settings);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("deferred"));
  EXPECT_TRUE(server.Messages().empty());
  EXPECT_EQ(Client({"list"}).out, "");  // the sender is not told of a failure: it waits
}

// AUTH with the settings' user and password; a refused log-on is the gateway's to mend:
// the letter waits, nobody is told it failed.
TEST_F(GatewayTest, AuthWithTheSettingsPassword) {
  SmtpServer server(root() / "smtp", "auth");
  ASSERT_EQ(ClientWith({"sendmail", "-i", "someone@example.com"}, "Subject: Пароль\n\nТекст\n").status, 0);
  const ToolRun wrong = GatewayOnce(Settings(server.port(), "user = gateway\npassword = wrong\n"));
  ASSERT_EQ(wrong.status, 0) << wrong.err;
  EXPECT_THAT(wrong.out, HasSubstr("deferred"));
  EXPECT_THAT(wrong.out + wrong.err, Not(HasSubstr("wrong")));  // the password is never shown
  EXPECT_TRUE(server.Messages().empty());
  EXPECT_EQ(Client({"list"}).out, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const ToolRun right = GatewayOnce(Settings(server.port(), "user = gateway\npassword = s3cret\n"));
  EXPECT_THAT(right.out, HasSubstr("delivered"));
  EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(GatewayTest, OneGatewayAtATimeAndPrivateSettings) {
  SmtpServer server(root() / "smtp", "accept");
  const std::string settings = Settings(server.port());
  {
    StartedTool running("ulmex", Launch{.args = {"gateway", "--settings", settings}, .machine_root = machine("ws3")});
    for (int i = 0; i < 200 && !std::filesystem::exists(mail() / "INET.GWL"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ToolRun second = GatewayOnce(settings);
    EXPECT_EQ(second.status, 1);
    EXPECT_THAT(second.err, HasSubstr("another gateway for INET.AAA runs"));
  }
  // Gone (killed): the next one runs, and takes its file away when it ends.
  EXPECT_EQ(GatewayOnce(settings).status, 0);
  EXPECT_FALSE(std::filesystem::exists(mail() / "INET.GWL"));
  ::chmod(settings.c_str(), 0644);
  const ToolRun open = GatewayOnce(settings);
  EXPECT_EQ(open.status, 1);
  EXPECT_THAT(open.err, HasSubstr("chmod 600"));
}

}  // namespace
}  // namespace tool_tests

// Many workstations at once on one post office, each a process running the ulmex program
// in a loop; afterwards an independent reading of every file of the post office against
// what the workstations noted. Then the same while workstation processes are killed.
//
// Scale and seed from the environment (scripts/stress.sh sets them):
//   STRESS_SECONDS (default 8) per round, STRESS_WORKSTATIONS (default 6), STRESS_SEED.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sched.h>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "audit.h"
#include "fixtures/host_network.h"
#include "fixtures/samba_server.h"
#include "journal.h"
#include "stress_world.h"
#include "tool_process.h"
#include "workstation_loop.h"

namespace stress {
namespace {

using Clock = std::chrono::steady_clock;

// The incarnation that the tokens of the letters sent after a round carry.
constexpr int kSettlingIncarnation = 999;

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

uint64_t Seed() {
  if (const char* value = std::getenv("STRESS_SEED"); value && *value) return std::strtoull(value, nullptr, 10);
  return std::random_device{}();
}

// What a round does besides running the workstations: something each workstation process
// does first (enter its host's network), and events the supervisor makes happen meanwhile.
struct RoundHooks {
  std::function<void(int workstation_index)> in_workstation;
  std::function<void(double seconds_into_round)> tick;
};

// A workstation process: a fork of the test that runs the loop in its own process group,
// so that a kill takes the ulmex program it runs with it.
pid_t StartWorkstation(const LoopSettings& settings, const RoundHooks* hooks = nullptr) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (hooks && hooks->in_workstation) hooks->in_workstation(settings.workstation.index);
    int status = 0;
    try {
      RunWorkstationLoop(settings);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "workstation %d: %s\n", settings.workstation.index + 1, error.what());
      status = 3;
    }
    _exit(status);
  }
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

struct RoundResult {
  size_t kills = 0;
  std::vector<std::string> troubles;  // workstation processes that failed or hung
};

// Runs every workstation until the deadline. With kills, a supervisor SIGKILLs a random
// workstation (its process group) every now and then and starts it again.
RoundResult RunRound(const StressWorld& world, int seconds, bool kills, uint64_t seed,
                     const RoundHooks* hooks = nullptr) {
  std::vector<std::string> addresses;
  for (const StressWorkstation& ws : world.workstations()) addresses.push_back(ws.address);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  std::map<pid_t, LoopSettings> running;
  for (const StressWorkstation& ws : world.workstations()) {
    LoopSettings settings{ws, addresses, 1, seed, deadline, kills};
    const pid_t pid = StartWorkstation(settings, hooks);
    if (pid > 0) running.emplace(pid, settings);
  }
  const Clock::time_point started = Clock::now();
  RoundResult result;
  std::mt19937_64 random(seed ^ 0xC0FFEE);
  const Clock::time_point hard_end = deadline + std::chrono::seconds(90);
  Clock::time_point next_kill = Clock::now() + std::chrono::milliseconds(300 + random() % 900);
  while (!running.empty()) {
    int status = 0;
    const pid_t done = waitpid(-1, &status, WNOHANG);
    if (done > 0 && running.count(done)) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result.troubles.push_back("workstation " + std::to_string(running[done].workstation.index + 1) +
                                  " ended with status " + std::to_string(status));
      running.erase(done);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (hooks && hooks->tick) hooks->tick(std::chrono::duration<double>(now - started).count());
    if (kills && now >= next_kill && now < deadline - std::chrono::milliseconds(500)) {
      auto victim = running.begin();
      std::advance(victim, static_cast<long>(random() % running.size()));
      const pid_t pid = victim->first;
      LoopSettings settings = victim->second;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      running.erase(victim);
      ++result.kills;
      ++settings.incarnation;
      const pid_t again = StartWorkstation(settings, hooks);
      if (again > 0) running.emplace(again, settings);
      next_kill = now + std::chrono::milliseconds(200 + random() % 1200);
      continue;
    }
    if (now > hard_end) {
      for (const auto& [pid, settings] : running) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.troubles.push_back("workstation " + std::to_string(settings.workstation.index + 1) +
                                  " hung past its deadline");
      }
      running.clear();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The killed workstations' ulmex programs went with their process groups; none is left.
  return result;
}

Journal ReadJournals(const StressWorld& world) {
  Journal journal;
  for (const StressWorkstation& ws : world.workstations()) ReadJournal(ws.journal, ws.box_name, journal);
  return journal;
}

// What ulmex list shows each user after the round, by token; a failed listing fails the test.
std::map<std::string, std::vector<std::string>> FinalListings(const StressWorld& world) {
  std::map<std::string, std::vector<std::string>> listed;
  for (const StressWorkstation& ws : world.workstations()) {
    const ToolResult list = RunTool("ulmex", {"list", "--json"}, ws.machine_root, ws.scratch);
    EXPECT_EQ(list.status, 0) << ws.user << " cannot log on and list: " << ErrorSummary(list.err);
    const nlohmann::json envelopes = nlohmann::json::parse(list.out, nullptr, false);
    if (list.status != 0 || !envelopes.is_array()) continue;
    std::vector<std::string>& tokens = listed[ws.box_name];
    for (const auto& envelope : envelopes) tokens.push_back(FindToken(envelope.value("subject", "")));
  }
  return listed;
}

std::string CheckJson(const StressWorld& world, int& status) {
  const ToolResult check =
      RunTool("ulmex-po", {"check", world.post_office_arg(), "--json"}, world.admin_root(), world.root());
  status = check.status;
  return check.out;
}

size_t CheckProblems(const std::string& check_json) {
  const nlohmann::json report = nlohmann::json::parse(check_json, nullptr, false);
  return report.is_object() && report.contains("problems") ? report["problems"].size() : 0;
}

// MAIL.BOX compacted once every workstation has logged off and each user has closed its sent
// items (so that the records of finished letters can go): every user lists the same letters
// as before, and ulmex-po check finds no more than before (nothing with no kills).
void CompactAndCompare(const StressWorld& world, std::map<std::string, std::vector<std::string>> listed,
                       size_t problems_before) {
  for (const StressWorkstation& ws : world.workstations()) {
    const ToolResult sent = RunTool("ulmex", {"list", "--box", "sent", "--json"}, ws.machine_root, ws.scratch);
    const nlohmann::json items = nlohmann::json::parse(sent.out, nullptr, false);
    if (sent.status != 0 || !items.is_array()) continue;
    for (const auto& item : items)
      RunTool("ulmex", {"delete", "--box", "sent", "--entry", std::to_string(item.value("entryPosition", -1))},
              ws.machine_root, ws.scratch);
  }
  int status = -1;
  problems_before = std::max(problems_before, CheckProblems(CheckJson(world, status)));
  const ToolResult compact =
      RunTool("ulmex-po", {"compact", world.post_office().string()}, world.admin_root(), world.root());
  EXPECT_EQ(compact.status, 0) << "ulmex-po compact: " << compact.out << compact.err;
  std::printf("compact: %s", compact.out.c_str());
  std::map<std::string, std::vector<std::string>> after = FinalListings(world);
  for (auto* listing : {&listed, &after})
    for (auto& [user, tokens] : *listing) std::sort(tokens.begin(), tokens.end());
  EXPECT_EQ(after, listed) << "the letters listed before and after the compaction differ";
  const std::string check = CheckJson(world, status);
  EXPECT_LE(CheckProblems(check), problems_before) << "ulmex-po check after the compaction:\n" << check;
}

class StressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seconds_ = std::max(1, EnvNumber("STRESS_SECONDS", 8));
    workstations_ = std::max(2, EnvNumber("STRESS_WORKSTATIONS", 6));
    seed_ = Seed();
    std::printf("seed %llu, %d workstations, %d seconds (repeat with STRESS_SEED=%llu)\n",
                static_cast<unsigned long long>(seed_), workstations_, seconds_,
                static_cast<unsigned long long>(seed_));
  }

  // The figures on stdout; every check that failed, with its count and examples, in one failure.
  static void Judge(const AuditReport& report, const RoundResult& round) {
    std::printf("%s\n", report.FiguresText().c_str());
    std::fflush(stdout);
    for (const std::string& trouble : round.troubles) ADD_FAILURE() << trouble;
    EXPECT_TRUE(report.findings.empty()) << "failed checks:\n" << report.FindingsText();
    EXPECT_GT(report.figures.sends_done, 0u) << "no letter went out: the round proves nothing";
    EXPECT_GT(report.figures.receives_done + report.figures.deletes_done, 0u) << "no letter was taken";
    EXPECT_GT(report.figures.packed_files, 0u) << "no stored file was packed: the round exercised no packing";
  }

  int seconds_ = 8, workstations_ = 6;
  uint64_t seed_ = 0;

  void CalmRound(const StressWorld& world) {
  const RoundResult round = RunRound(world, seconds_, false, seed_);
  const Journal journal = ReadJournals(world);
  AuditOptions options;
  options.listed = FinalListings(world);
  int check_status = -1;
  options.check_json = CheckJson(world, check_status);
  const AuditReport report = Audit(world, journal, options);
  Judge(report, round);
  EXPECT_EQ(check_status, 0) << "ulmex-po check:\n" << options.check_json;
  CompactAndCompare(world, options.listed, 0);
  }

  void KillingRound(const StressWorld& world) {
  const RoundResult round = RunRound(world, seconds_, true, seed_);
  EXPECT_GT(round.kills, 0u);
  // Each user goes on: the next send, receive or delete finishes what the kills cut off.
  std::vector<std::string> addresses;
  for (const StressWorkstation& ws : world.workstations()) addresses.push_back(ws.address);
  for (const StressWorkstation& ws : world.workstations())
    RunSettling({ws, addresses, kSettlingIncarnation, seed_, Clock::now(), false});
  const Journal journal = ReadJournals(world);
  std::printf("killed: %zu workstation processes with their ulmex, %zu ulmex programs alone\n", round.kills,
              journal.programs_killed);
  // Every workstation logs on again after its processes were killed, and lists its box.
  for (const StressWorkstation& ws : world.workstations()) {
    const ToolResult whoami = RunTool("ulmex", {"whoami"}, ws.machine_root, ws.scratch);
    EXPECT_EQ(whoami.status, 0) << ws.user << ": " << ErrorSummary(whoami.err);
  }
  AuditOptions options{.kills = true,
                       .kill_count = round.kills + journal.programs_killed,
                       .check_json = {},
                       .listed = FinalListings(world)};
  int check_status = -1;
  options.check_json = CheckJson(world, check_status);
  const AuditReport report = Audit(world, journal, options);
  Judge(report, round);
  CompactAndCompare(world, options.listed, CheckProblems(options.check_json));

  // Logged off everywhere: no presence file stays behind.
  for (const auto& item : std::filesystem::directory_iterator(world.mail_dir())) {
    std::string extension = item.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(extension, ".LOC") << item.path().filename() << " stays after every workstation logged off";
  }
  }
};

TEST_F(StressTest, WorkstationsAtOnceLoseAndDuplicateNothing) { CalmRound(StressWorld(workstations_)); }

TEST_F(StressTest, KilledWorkstationsKeepEveryCompletedSendAndLogOnAgain) { KillingRound(StressWorld(workstations_)); }

// The same rounds with the post office on a share of a Samba server: the server alone keeps
// the share modes between the workstations, and a killed workstation's opens end with its
// connection.
class SmbStressTest : public StressTest {
 protected:
  void SetUp() override {
    const std::string why = fixtures::SambaServer::unavailable_reason();
    if (!why.empty()) GTEST_SKIP() << "no Samba server here: " << why;
    StressTest::SetUp();
    ASSERT_TRUE(server_.start()) << server_.error();
  }
  fixtures::SambaServer server_;
};

TEST_F(SmbStressTest, WorkstationsAtOnceLoseAndDuplicateNothing) {
  CalmRound(StressWorld(workstations_, server_.url(), server_.share_dir()));
}

TEST_F(SmbStressTest, KilledWorkstationsKeepEveryCompletedSendAndLogOnAgain) {
  KillingRound(StressWorld(workstations_, server_.url(), server_.share_dir()));
}

// Workstations on two hosts (network namespaces of the test's own) and the server on a third.
// In the middle of their sends one host's link is cut and restored, and later the server is
// killed and started again. Afterwards every workstation goes on, and the post office must hold
// every letter reported sent, once, with ulmex-po check clean.
class SeparateHostsTest : public StressTest {
 protected:
  void SetUp() override {
    for (const std::string& why :
         {fixtures::SambaServer::unavailable_reason(), fixtures::HostNetwork::unavailable_reason()})
      if (!why.empty()) GTEST_SKIP() << "no separate hosts here: " << why;
    StressTest::SetUp();
    network_ = std::make_unique<fixtures::HostNetwork>(2);
    ASSERT_TRUE(network_->ok()) << network_->error();
    server_ = std::make_unique<fixtures::SambaServer>(network_->server_address(), network_->server_namespace());
    ASSERT_TRUE(server_->start()) << server_->error();
    // The test's own tools (setting up, settling, checking) run on the first host.
    own_network_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(network_->enter(0));
    // A call waits out a short cut of the link (and fails once the server is gone).
    ::setenv("ULMEX_SMB_TIMEOUT_MS", "6000", 1);
  }
  void TearDown() override {
    ::unsetenv("ULMEX_SMB_TIMEOUT_MS");
    if (own_network_ >= 0) {
      ::setns(own_network_, CLONE_NEWNET);
      ::close(own_network_);
    }
    server_.reset();
    network_.reset();
  }
  std::unique_ptr<fixtures::HostNetwork> network_;
  std::unique_ptr<fixtures::SambaServer> server_;
  int own_network_ = -1;
};

TEST_F(SeparateHostsTest, LinkCutsAndAServerRestartLoseAndDoubleNothing) {
  const int seconds = std::max(seconds_, 12);
  const StressWorld world(4, server_->url(), server_->share_dir());
  std::vector<std::string> events;
  RoundHooks hooks;
  hooks.in_workstation = [&](int index) {
    if (!network_->enter(index % 2)) _exit(4);
  };
  // Fractions of the round: the second host's link down and up again, then the server gone
  // and back.
  hooks.tick = [&, step = 0](double at) mutable {
    const double plan[4] = {0.2, 0.4, 0.6, 0.7};
    if (step >= 4 || at < plan[step] * seconds) return;
    switch (step++) {
      case 0: events.push_back(network_->set_link(1, false) ? "link of host 2 cut" : "cut failed"); break;
      case 1: events.push_back(network_->set_link(1, true) ? "link of host 2 restored" : "restore failed"); break;
      case 2: server_->stop(SIGKILL); events.push_back("server killed"); break;
      case 3: events.push_back(server_->start() ? "server restarted" : "restart failed: " + server_->error()); break;
    }
  };
  const RoundResult round = RunRound(world, seconds, false, seed_, &hooks);
  EXPECT_EQ(events, (std::vector<std::string>{"link of host 2 cut", "link of host 2 restored", "server killed",
                                              "server restarted"}));
  std::vector<std::string> addresses;
  for (const StressWorkstation& ws : world.workstations()) addresses.push_back(ws.address);
  for (const StressWorkstation& ws : world.workstations())
    RunSettling({ws, addresses, kSettlingIncarnation, seed_, Clock::now(), false});
  const Journal journal = ReadJournals(world);
  AuditOptions options{.kills = false, .kill_count = 0, .check_json = {}, .listed = FinalListings(world), .outages = true};
  int check_status = -1;
  options.check_json = CheckJson(world, check_status);
  const AuditReport report = Audit(world, journal, options);
  Judge(report, round);
  EXPECT_EQ(check_status, 0) << "ulmex-po check:\n" << options.check_json;
}

}  // namespace
}  // namespace stress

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
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "audit.h"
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

// A workstation process: a fork of the test that runs the loop in its own process group,
// so that a kill takes the ulmex program it runs with it.
pid_t StartWorkstation(const LoopSettings& settings) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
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
RoundResult RunRound(const StressWorld& world, int seconds, bool kills, uint64_t seed) {
  std::vector<std::string> addresses;
  for (const StressWorkstation& ws : world.workstations()) addresses.push_back(ws.address);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  std::map<pid_t, LoopSettings> running;
  for (const StressWorkstation& ws : world.workstations()) {
    LoopSettings settings{ws, addresses, 1, seed, deadline, kills};
    const pid_t pid = StartWorkstation(settings);
    if (pid > 0) running.emplace(pid, settings);
  }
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
      const pid_t again = StartWorkstation(settings);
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

}  // namespace
}  // namespace stress

// is99.cnf is read by every workstation at its start, while other workstations read it too
// and an administrator may rewrite it: the read of one never locks out another reader, and
// a writer's brief hold is waited out. Other workstations are other processes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fixtures/child_process.h"
#include "fixtures/post_office.h"
#include "platform/dos_files.h"
#include "ulmex/core/core_state.h"
#include "ulmex/core/mail_config.h"

namespace ulmex {
namespace {

constexpr const char* kRole = "ULMEX_SHARED_CONFIGURATION_CHILD";
constexpr int kWriterHoldMs = 1500;

fixtures::WorkstationSpec Workstation() {
  fixtures::WorkstationSpec spec;
  spec.post_office.node = "AAA";
  spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}};
  spec.name = "ivanov";
  spec.password = "secret";
  return spec;
}

// The other workstation's part: holds is99.cnf open as a reader does, or as a writer does
// for a moment.
TEST(SharedConfigurationChild, HoldIs99Cnf) {
  const auto role = fixtures::ChildRole(kRole);
  if (!role) GTEST_SKIP() << "runs as the other workstation of SharedConfiguration";
  platform::reset_drive_map();
  const bool writer = *role == "writer";
  platform::DosFile* held = writer ? platform::_fsopen("F:\\POST\\is99.cnf", "r+t", SH_DENYRW)
                                   : platform::_fsopen("F:\\POST\\is99.cnf", "rt", SH_DENYWR);
  fixtures::TellParent(held ? "ready" : "failed");
  if (writer) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kWriterHoldMs));
    platform::fclose(held);
    held = nullptr;
  }
  fixtures::WaitForParent();
  if (held) platform::fclose(held);
}

class SharedConfiguration : public ::testing::Test {
 protected:
  void SetUp() override { ResetCoreState(); }
  std::unique_ptr<fixtures::ChildProcess> Other(const char* role) {
    return std::make_unique<fixtures::ChildProcess>(
        std::vector<std::string>{"--gtest_filter=SharedConfigurationChild.HoldIs99Cnf"},
        std::vector<std::pair<std::string, std::string>>{{"ULMEX_ROOT", ws_.machine_root().string()}, {kRole, role}});
  }
  fixtures::Workstation ws_{Workstation()};
};

TEST_F(SharedConfiguration, AnotherReaderDoesNotLockTheFileOut) {
  auto other = Other("reader");
  ASSERT_TRUE(other->WaitForLine("ready"));
  const auto started = std::chrono::steady_clock::now();
  MailConfig read("F:\\POST\\is99.cnf");
  EXPECT_EQ(MailConfigStatus(), kMailConfigValid);
  EXPECT_EQ(ThePostOfficeConfig().node_id, "AAA");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));  // no waiting
  other->WriteLine("quit");
  other->Wait();
}

TEST_F(SharedConfiguration, AWritersBriefHoldIsWaitedOut) {
  auto other = Other("writer");
  ASSERT_TRUE(other->WaitForLine("ready"));
  MailConfig read("F:\\POST\\is99.cnf");
  EXPECT_EQ(MailConfigStatus(), kMailConfigValid);
  EXPECT_EQ(ThePostOfficeConfig().mail_dir, "F:\\POST\\MAIL");
  other->WriteLine("quit");
  other->Wait();
}

}  // namespace
}  // namespace ulmex

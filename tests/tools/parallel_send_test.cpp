// Programs of one workstation at once: `ulmex send` started 16 times in parallel on one
// workstation shares the workstation's one log-on, and every letter arrives.
#include <set>
#include <thread>

#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

constexpr int kSenders = 16;

class ParallelSendTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }
};

TEST_F(ParallelSendTest, SixteenSendsOfOneWorkstationAllArrive) {
  std::vector<ToolRun> runs(kSenders);
  std::vector<std::thread> senders;
  for (int i = 0; i < kSenders; ++i)
    senders.emplace_back([this, i, &runs] {
      // Half of them keep their local copies; the others' copies leave the local box at once.
      std::vector<std::string> args = {"send", "--to", "IVANOV.AAA", "--subject", "letter " + std::to_string(i), "--text",
                                       "text " + std::to_string(i)};
      if (i % 2 == 0) args.push_back("--keep-copy");
      runs[i] = Client(args, "ws2");
    });
  for (std::thread& t : senders) t.join();
  int failed = 0;
  for (int i = 0; i < kSenders; ++i) {
    EXPECT_EQ(runs[i].status, 0) << "letter " << i << ": " << runs[i].out << runs[i].err;
    EXPECT_EQ(runs[i].out, "IVANOV.AAA: delivered into the box\n") << "letter " << i << ": " << runs[i].err;
    failed += runs[i].status != 0;
  }
  EXPECT_EQ(failed, 0) << "of " << kSenders << " sends";

  std::set<std::string> expected, received, kept, expected_kept;
  for (int i = 0; i < kSenders; ++i) expected.insert("letter " + std::to_string(i));
  for (int i = 0; i < kSenders; i += 2) expected_kept.insert("letter " + std::to_string(i));
  const ToolRun listed = Client({"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const auto& letter : nlohmann::json::parse(listed.out)) received.insert(letter["subject"].get<std::string>());
  EXPECT_EQ(received, expected);
  const ToolRun local = Client({"list", "--box", "local-out", "--json"}, "ws2");
  ASSERT_EQ(local.status, 0) << local.err;
  for (const auto& letter : nlohmann::json::parse(local.out)) kept.insert(letter["subject"].get<std::string>());
  EXPECT_EQ(kept, expected_kept);
  EXPECT_FALSE(std::filesystem::exists(mail() / "PETROV.LOC"));  // the last sender logged off
  const ToolRun check = Po({"check", po().string()});
  EXPECT_EQ(check.status, 0) << check.out;
}

}  // namespace
}  // namespace tool_tests

// What ulmex-po says about values a user gets wrong: a password in another alphabet, a
// user whose date has passed.
#include "tool_fixture.h"

namespace tool_tests {
namespace {

// Every test starts from a freshly initialised post office at node AAA that has no users yet.
class PoValuesTest : public ToolTest {
 protected:
  void SetUp() override { PoOk({"init", po().string(), "--node", "AAA"}); }
};

TEST_F(PoValuesTest, APasswordInAnotherAlphabetSaysSo) {
  // A fully Cyrillic password, one with a single non-Latin symbol, and a mixed one are each
  // refused with status 2, not 1.
  for (const char* password : {"пароль", "pass€", "Пw1"}) {
    const ToolRun run = Po({"user", "add", po().string(), "ivanov", "--password", password});
    EXPECT_EQ(run.status, 2) << password;
    EXPECT_NE(run.err.find("Latin letters, digits and punctuation only"), std::string::npos) << run.err;
  }
  // The message spells the offending password out with a blank between its letters. The refusal
  // leaves no mailbox file behind.
  const ToolRun run = Po({"user", "add", po().string(), "ivanov", "--password", "пароль"});
  EXPECT_NE(run.err.find("п а р о л ь"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(mail() / "IVANOV.BOX"));
}

TEST_F(PoValuesTest, AUserWhoseDateHasPassedIsWarnedAbout) {
  // A past expiry date does not stop the add, which exits 0, but it produces a warning on stderr.
  const ToolRun added = Po({"user", "add", po().string(), "ivanov", "--password", "pw", "--expires", "20200101"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.err.find("warning: IVANOV is valid until 20200101, a day that has passed"), std::string::npos)
      << added.err;
  const ToolRun workstation = Po({"workstation", "--user", "ivanov", "--password", "pw", "--post-office",
                                  po().string(), "--local", (root() / "local").string()});
  ASSERT_EQ(workstation.status, 0) << workstation.err;
  // Setting up a workstation for that user warns again, in different words.
  EXPECT_NE(workstation.err.find("warning: the user IVANOV expired on 20200101"), std::string::npos) << workstation.err;
  // A date to come is nothing to warn about.
  const ToolRun current = Po({"user", "add", po().string(), "petrov", "--password", "pw", "--expires", "20991231"});
  // A future date must leave stderr entirely empty, not merely free of the warning.
  EXPECT_EQ(current.err, "");
}

}  // namespace
}  // namespace tool_tests

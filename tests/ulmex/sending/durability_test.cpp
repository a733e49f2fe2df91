// A letter reported sent is on the post office's disk: every file the send wrote there (stored
// files, the central record, the boxes) and the directories it made entries in were committed
// before the send reported success.
#include <set>
#include <string>

#include "fixtures/sending_fixture.h"
#include "platform/dos_files.h"

namespace sending_tests {
namespace {

std::set<std::string>& Committed() {
  static std::set<std::string> paths;
  return paths;
}

class DurableSendingTest : public SendingTest {
 protected:
  void SetUp() override {
    SendingTest::SetUp();
    Committed().clear();
    platform::set_commit_observer([](const std::string& host) { Committed().insert(host); });
  }
  void TearDown() override {
    platform::set_commit_observer(nullptr);
    SendingTest::TearDown();
  }
};

TEST_F(DurableSendingTest, EverythingTheSendWroteInThePostOfficeIsCommittedBeforeItSucceeds) {
  fs::remove(post_ / "IVANOV.BOX");  // the sender's box is made by this send
  const uint16_t session = Session(1);
  EMENVELOPE* letter = Letter({"PETROV.AAA", "GATE.BBB"}, {SourceFile("one.txt", 40), SourceFile("two.txt", 40)});
  ASSERT_EQ(EMLSendEnvelope(session, letter), 0);
  envelope_records::FreeEnvelope(letter);

  const envelopes::MailBox record = LastCentralRecord();
  ASSERT_EQ(record.files.size(), 2u);
  std::set<std::string> expected{post_ / "MAIL.BOX", post_ / "PETROV.BOX", post_ / "BBB.BOX", post_ / "IVANOV.BOX",
                                 post_ / "MAILFIL", post_};
  for (const auto& file : record.files)
    expected.insert(post_ / "MAILFIL" / ("m" + std::string(file.number, 6) + ".fil"));
  std::set<std::string> in_post_office;
  for (const std::string& path : Committed())
    if (path.rfind(post_.string(), 0) == 0) in_post_office.insert(path);
  EXPECT_EQ(in_post_office, expected);
}

}  // namespace
}  // namespace sending_tests

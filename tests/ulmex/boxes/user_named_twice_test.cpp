// A letter that names one local user twice (in any case): the user gets one box entry, and
// receiving or deleting it marks both recipient entries, so the record completes.
#include "fixtures/receiving_fixture.h"

namespace boxes_tests {
namespace {

using namespace receiving_tests;

class NamedTwiceTest : public ReceivingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NamedTwiceTest, OneEntryAndBothRecipientEntriesMarked) {
  const bool receive = GetParam();
  SendAs("IVANOV", Letter({"PETROV.AAA", "SIDOROV.AAA", "petrov.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  const std::vector<EMENVELOPE*> petrov = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(petrov.size(), 1u) << "one entry for the user named twice";
  ASSERT_EQ(ReadEntries(post_ / "PETROV.BOX").size(), 1u);
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("SIDOROV", EML_BOX_USER).at(0)), 0);

  Configure("PETROV");
  ASSERT_EQ(receive ? EMLReceiveEnvelope(Receiver(), petrov[0]) : EMLCHStatEnvelope(Receiver(), petrov[0], EML_STATE_DELETE),
            0);

  const envelopes::MailBox record = LastCentralRecord();
  ASSERT_EQ(record.recipients.size(), 3u);
  const uint8_t state = receive ? EML_DELIVERY_RECEIVED : EML_DELIVERY_DELETED;
  EXPECT_EQ(record.recipients[0].state, state);
  EXPECT_EQ(record.recipients[2].state, state);
  EXPECT_EQ(record.recipients[0].stamp, record.recipients[2].stamp);
  EXPECT_EQ(record.kind, receive ? envelopes::kRecordDone : envelopes::kRecordClosed);
  EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty());
  EXPECT_EQ(ReadEntries(post_ / "IVANOV.BOX").size(), 3u) << "the sent item and one receipt per user";
}

INSTANTIATE_TEST_SUITE_P(Operations, NamedTwiceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Receive" : "Delete"; });

}  // namespace
}  // namespace boxes_tests

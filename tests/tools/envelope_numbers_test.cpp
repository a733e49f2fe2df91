// The numbers ulmex list gives envelopes, as receive, show and delete take them; the kinds of
// entry told apart in the sent and local boxes.
#include <thread>

#include "fixtures/held_file.h"
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class EnvelopeNumbersTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }

  // The local copy is kept, so that the local box shows the letter as sent.
  void SendToIvanov(const std::string& subject) {
    const ToolRun sent =
        Client({"send", "--to", "IVANOV.AAA", "--subject", subject, "--text", subject, "--keep-copy"}, "ws2");
    ASSERT_EQ(sent.status, 0) << sent.err;
  }
  std::vector<std::string> Subjects(const std::string& box = "own", const std::string& ws = "ws1") {
    std::vector<std::string> subjects;
    for (const auto& e : nlohmann::json::parse(Client({"list", "--box", box, "--json"}, ws).out))
      subjects.push_back(e["subject"]);
    return subjects;
  }
  // The subject of the letter ulmex receive took, from its JSON.
  static std::string ReceivedSubject(const ToolRun& run) {
    const nlohmann::json received = nlohmann::json::parse(run.out);
    return received.size() == 1 ? received[0]["subject"].get<std::string>() : "";
  }
};

TEST_F(EnvelopeNumbersTest, ListNumbersTheBoxAndTheNumbersPickTheEnvelopesShown) {
  for (const char* subject : {"one", "two", "three"}) SendToIvanov(subject);
  const ToolRun listed = Client({"list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind("1  ", 0), 0u) << listed.out;
  EXPECT_NE(listed.out.find("\n2  "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\n3  "), std::string::npos) << listed.out;
  const nlohmann::json json = nlohmann::json::parse(Client({"list", "--json"}).out);
  ASSERT_EQ(json.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(json[i]["number"], i + 1);
  EXPECT_FALSE(json[0].contains("entryKind"));  // the own box holds one kind of entry

  // Envelope 1 goes by its position (as a script takes it): the other numbers stay as shown.
  const fs::path inbox = root() / "inbox";
  const std::string first = std::to_string(json[0]["entryPosition"].get<int>());
  const ToolRun by_position = Client({"receive", "--entry", first, "--into", inbox.string(), "--json"});
  ASSERT_EQ(by_position.status, 0) << by_position.err;
  EXPECT_EQ(ReceivedSubject(by_position), "one");
  EXPECT_EQ(nlohmann::json::parse(by_position.out)[0]["number"], 1);

  const ToolRun third = Client({"receive", "3", "--into", inbox.string()});
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.out.rfind("received 3  ", 0), 0u) << third.out;
  EXPECT_NE(third.out.find("three"), std::string::npos) << third.out;

  // Gone since the listing, or never shown: refused, and nothing else is taken.
  const ToolRun gone = Client({"receive", "1", "--into", inbox.string()});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("envelope 1 of the own box as last listed is no longer there"), std::string::npos) << gone.err;
  SendToIvanov("four");
  const ToolRun unseen = Client({"show", "4"});
  EXPECT_EQ(unseen.status, 1);
  EXPECT_NE(unseen.err.find("no envelope 4"), std::string::npos) << unseen.err;
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"two", "four"}));

  // The new listing numbers the box as it is now.
  const ToolRun deleted = Client({"delete", "2", "--json"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  const nlohmann::json outcome = nlohmann::json::parse(deleted.out);
  EXPECT_EQ(outcome["envelope"]["subject"], "four");
  EXPECT_EQ(outcome["envelope"]["number"], 2);
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"two"}));
}

// Without a listing before, a number counts the box as it is, and from then on the numbers
// stay those.
TEST_F(EnvelopeNumbersTest, ANumberWithoutAListingCountsTheBoxAsItIs) {
  SendToIvanov("one");
  SendToIvanov("two");
  const fs::path inbox = root() / "inbox";
  const ToolRun second = Client({"receive", "2", "--into", inbox.string(), "--json"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(ReceivedSubject(second), "two");
  EXPECT_EQ(Client({"receive", "2", "--into", inbox.string()}).status, 1);
  const ToolRun first = Client({"receive", "1", "--into", inbox.string(), "--json"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(ReceivedSubject(first), "one");
}

TEST_F(EnvelopeNumbersTest, WrongChoicesAreUsageErrors) {
  SendToIvanov("one");
  const std::string into = (root() / "inbox").string();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"receive", "0", "--into", into},
           {"receive", "x1", "--into", into},
           {"receive", "-1", "--into", into},
           {"receive", "1", "--all", "--into", into},
           {"receive", "1", "--position", "0", "--into", into},
           {"receive", "1", "2", "--into", into},
           {"receive", "--into", into},
           {"receive", "--position", "abc", "--into", into},
           {"delete"},
           {"delete", "--all"},
           {"show", "99999999999"},
           {"show", "1", "--entry", "0"}})
    EXPECT_EQ(Client(args).status, 2) << testing::PrintToString(args);
  EXPECT_EQ(Subjects().size(), 1u);
}

// The sent box holds the sender's own entry and, after it, a receipt for each recipient
// that received or deleted the letter; the local box letters that wait and letters sent.
TEST_F(EnvelopeNumbersTest, SentItemsReceiptsAndWaitingLettersAreToldApart) {
  SendToIvanov("first");
  ASSERT_EQ(Client({"receive", "--all", "--into", (root() / "inbox").string()}).status, 0);
  const ToolRun sent = Client({"list", "--box", "sent"}, "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out.rfind("1  sent-item  ", 0), 0u) << sent.out;
  EXPECT_NE(sent.out.find("\n2  receipt  "), std::string::npos) << sent.out;
  const nlohmann::json json = nlohmann::json::parse(Client({"list", "--box", "sent", "--json"}, "ws2").out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["entryKind"], "sent-item");
  EXPECT_EQ(json[1]["entryKind"], "receipt");

  {
    // Another workstation holds PETROV's log-on: the letter waits in the local box.
    fixtures::WriteFile(mail() / "PETROV.LOC", "");
    const fixtures::HeldFile elsewhere(mail() / "PETROV.LOC", "r+b", SH_DENYRW);
    ASSERT_TRUE(elsewhere.held());
    EXPECT_EQ(Client({"send", "--to", "IVANOV.AAA", "--subject", "later", "--text", "x"}, "ws2").status, 3);
  }
  const ToolRun local = Client({"list", "--box", "local-out"}, "ws2");
  ASSERT_EQ(local.status, 0) << local.err;
  EXPECT_EQ(local.out.rfind("1  sent  ", 0), 0u) << local.out;
  EXPECT_NE(local.out.find("\n2  waiting  "), std::string::npos) << local.out;
  const ToolRun everything = Client({"list", "--box", "local", "--json"}, "ws2");
  std::vector<std::string> kinds;
  for (const auto& e : nlohmann::json::parse(everything.out)) kinds.push_back(e["entryKind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"sent", "waiting"}));
}

// A workstation directory that cannot keep the listing: the listing still prints, says so,
// and a number then counts the box as it is. A kept listing that is damaged is never guessed at.
TEST_F(EnvelopeNumbersTest, ANumberingThatCannotBeKeptOrReadIsSaid) {
  SendToIvanov("one");
  SendToIvanov("two");
  fixtures::WriteFile(machine() / "listings", "not a directory");
  const ToolRun listed = Client({"list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\n2  "), std::string::npos) << listed.out;
  EXPECT_NE(listed.err.find("warning: the numbers of this listing could not be kept"), std::string::npos) << listed.err;
  const ToolRun second = Client({"show", "2", "--json"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(nlohmann::json::parse(second.out)["envelope"]["subject"], "two");

  // A kept listing that cannot be read: its numbers are unknown, until the next listing.
  fs::remove(machine() / "listings");
  ASSERT_EQ(Client({"list"}).status, 0);
  fixtures::WriteFile(machine() / "listings" / "own", "ulmex listing 1\n0 0 torn");
  const ToolRun torn = Client({"show", "1"});
  EXPECT_EQ(torn.status, 1);
  EXPECT_NE(torn.err.find("the last listing of the own box cannot be read"), std::string::npos) << torn.err;
  ASSERT_EQ(Client({"list"}).status, 0);
  EXPECT_EQ(Client({"show", "1"}).status, 0);
}

// Listings of the same box by programs running at once each leave a whole listing.
TEST_F(EnvelopeNumbersTest, ListingsAtOnceLeaveUsableNumbers) {
  SendToIvanov("one");
  SendToIvanov("two");
  std::vector<std::thread> lists;
  for (int i = 0; i < 4; ++i) lists.emplace_back([&] { EXPECT_EQ(Client({"list"}).status, 0); });
  for (std::thread& t : lists) t.join();
  const ToolRun second = Client({"show", "2", "--json"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(nlohmann::json::parse(second.out)["envelope"]["subject"], "two");
  for (const auto& entry : fs::directory_iterator(machine() / "listings"))
    EXPECT_EQ(entry.path().filename().string().rfind('.', 0), std::string::npos) << "left behind: " << entry.path();
}

}  // namespace
}  // namespace tool_tests

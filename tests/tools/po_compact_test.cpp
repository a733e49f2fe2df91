// ulmex-po compact on a post office that ulmex send, receive and delete filled: the records
// of letters that are over go, every letter still waiting stays and is received afterwards,
// check is clean; it is refused while somebody is logged on, and a compaction cut off in any
// step leaves the old or the new post office whole.
#include <chrono>
#include <map>
#include <thread>

#include "fixtures/held_file.h"
#include "tool_fixture.h"
#include "tool_launch.h"
#include "formats/central_record_codec.h"
#include "ulmex/ulmex.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

// The mailbox files of a post-office directory by name.
std::map<std::string, std::string> MailboxFiles(const fs::path& mail) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(mail))
    if (entry.is_regular_file() && entry.path().extension() == ".BOX")
      files[entry.path().filename().string()] = fixtures::ReadFile(entry.path());
  return files;
}

class CompactTest : public ToolTest {
 protected:
  void SetUp() override {
    StandardPostOffice();
    // IVANOV's letter to PETROV, received, and its sent item and receipt closed: over.
    Send("ws1", "PETROV.AAA", "over");
    ASSERT_EQ(Client({"receive", "--all", "--into", (root() / "in2").string()}, "ws2").status, 0);
    CloseSentItems("ws1");
    // Waiting for PETROV; received by IVANOV, but PETROV's sent item is open; deleted by PETROV.
    Send("ws1", "PETROV.AAA", "waiting");
    Send("ws2", "IVANOV.AAA", "received");
    ASSERT_EQ(Client({"receive", "--all", "--into", (root() / "in1").string()}, "ws1").status, 0);
    Send("ws1", "PETROV.AAA", "deleted");
    for (const auto& letter : List("ws2"))
      if (letter["subject"] == "deleted") {
        ASSERT_EQ(Client({"delete", "--entry", std::to_string(letter["entryPosition"].get<int>())}, "ws2").status, 0);
      }
  }

  // The sender closes every sent item and receipt of its sent box.
  void CloseSentItems(const std::string& ws) {
    for (const auto& letter : List(ws, "sent")) {
      const std::string entry = std::to_string(letter["entryPosition"].get<int>());
      ASSERT_EQ(Client({"delete", "--box", "sent", "--entry", entry}, ws).status, 0);
    }
  }
  void Send(const std::string& ws, const std::string& to, const std::string& subject) {
    const fs::path file = root() / (subject + ".txt");
    fixtures::WriteFile(file, subject + " file");
    const ToolRun sent = Client({"send", "--to", to, "--subject", subject, "--text", subject, file.string()}, ws);
    ASSERT_EQ(sent.status, 0) << sent.err;
  }
  nlohmann::json List(const std::string& ws, const std::string& box = "own") {
    const ToolRun listed = Client({"list", "--box", box, "--json"}, ws);
    EXPECT_EQ(listed.status, 0) << listed.err;
    return nlohmann::json::parse(listed.out);
  }
  std::vector<std::string> Subjects(const std::string& ws, const std::string& box = "own") {
    std::vector<std::string> subjects;
    for (const auto& letter : List(ws, box)) subjects.push_back(letter["subject"]);
    std::sort(subjects.begin(), subjects.end());
    return subjects;
  }
  void CheckClean() {
    const ToolRun check = Po({"check", po().string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
};

TEST_F(CompactTest, RecordsOfFinishedLettersGoAndEveryOtherLetterStaysReachable) {
  const uintmax_t before = fs::file_size(mail() / "MAIL.BOX");
  const auto own = Subjects("ws2"), sent1 = Subjects("ws1", "sent"), sent2 = Subjects("ws2", "sent");
  const ToolRun run = Po({"compact", po().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 of 4 records kept"), std::string::npos) << run.out;
  EXPECT_LT(fs::file_size(mail() / "MAIL.BOX"), before);
  EXPECT_FALSE(fs::exists(mail() / "COMPACT.NEW"));
  EXPECT_FALSE(fs::exists(mail() / "MAIL.LOC"));
  CheckClean();

  EXPECT_EQ(Subjects("ws2"), own);
  EXPECT_EQ(Subjects("ws1", "sent"), sent1);
  EXPECT_EQ(Subjects("ws2", "sent"), sent2);
  const fs::path inbox = root() / "after";
  ASSERT_EQ(Client({"receive", "--all", "--into", inbox.string()}, "ws2").status, 0);
  CloseSentItems("ws2");
  CloseSentItems("ws1");
  bool found = false;
  for (const auto& entry : fs::directory_iterator(inbox))
    found = found || fixtures::ReadFile(entry.path()) == "waiting file";
  EXPECT_TRUE(found) << "the waiting letter is received with its file";
  CheckClean();

  // A second compaction drops what the receives finished; a third finds nothing.
  ASSERT_EQ(Po({"compact", po().string()}).status, 0);
  const ToolRun again = Po({"compact", po().string()});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("nothing changed"), std::string::npos) << again.out;
  CheckClean();
}

TEST_F(CompactTest, IsRefusedWhileSomebodyIsLoggedOnOrAnotherCompactionRuns) {
  const auto files = MailboxFiles(mail());
  struct Case {
    const char* held;
    const char* said;
  };
  for (const Case& c : {Case{"PETROV.LOC", "PETROV"}, Case{"MAIL.LOC", "held by another program"}}) {
    SCOPED_TRACE(c.held);
    fixtures::WriteFile(mail() / c.held, "");
    {
      const fixtures::HeldFile held(mail() / c.held, "rb", SH_DENYNONE);
      const ToolRun run = Po({"compact", po().string()});
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
      EXPECT_EQ(MailboxFiles(mail()), files);
    }
    fs::remove(mail() / c.held);
  }
  // A presence file nobody holds is a leftover: it goes, and the compaction runs.
  fixtures::WriteFile(mail() / "PETROV.LOC", "");
  EXPECT_EQ(Po({"compact", po().string()}).status, 0);
  EXPECT_FALSE(fs::exists(mail() / "PETROV.LOC"));
}

// The compaction cut off after each step of its switch: the next log-on of any workstation
// finishes it, so the post office is the compacted one; cut off before its journal, the
// post office stays as it was and the next compaction starts afresh.
TEST_F(CompactTest, ACompactionCutOffAtAnyStepLeavesTheOldOrTheNewPostOffice) {
  const fs::path saved = root() / "saved";
  fs::copy(mail(), saved, fs::copy_options::recursive);
  ASSERT_EQ(Po({"compact", po().string()}).status, 0);
  const auto compacted = MailboxFiles(mail());
  const auto old = MailboxFiles(saved);
  std::vector<std::string> switched;
  for (const auto& [name, bytes] : compacted)
    if (old.at(name) != bytes) switched.push_back(name);
  ASSERT_GE(switched.size(), 2u);  // MAIL.BOX and a box at least

  auto restore = [&] {
    fs::remove_all(mail());
    fs::copy(saved, mail(), fs::copy_options::recursive);
  };
  // Steps: k files switched, the (k+1)-th moved aside or not.
  for (size_t k = 0; k <= switched.size(); ++k)
    for (const bool aside : {false, true}) {
      if (k == switched.size() && aside) continue;
      SCOPED_TRACE("switched " + std::to_string(k) + (aside ? ", the next one moved aside" : ""));
      restore();
      fs::create_directories(mail() / "COMPACT.NEW");
      fs::create_directories(mail() / "COMPACT.OLD");
      std::string journal;
      for (size_t i = 0; i < switched.size(); ++i) {
        const std::string& name = switched[i];
        journal += "file " + name + "\n";
        if (i < k) {
          fs::rename(mail() / name, mail() / "COMPACT.OLD" / name);
          fixtures::WriteFile(mail() / name, compacted.at(name));
        } else {
          fixtures::WriteFile(mail() / "COMPACT.NEW" / name, compacted.at(name));
          if (i == k && aside) fs::rename(mail() / name, mail() / "COMPACT.OLD" / name);
        }
      }
      fixtures::WriteFile(mail() / "COMPACT.JNL", journal + "switch\n");
      const ToolRun logon = Client({"list"}, "ws2");
      EXPECT_EQ(logon.status, 0) << logon.err;
      EXPECT_EQ(MailboxFiles(mail()), compacted);
      EXPECT_FALSE(fs::exists(mail() / "COMPACT.JNL"));
      EXPECT_FALSE(fs::exists(mail() / "COMPACT.OLD"));
      EXPECT_FALSE(fs::exists(mail() / "COMPACT.NEW"));
    }

  // Cut off while building: no journal, the old post office is whole and is compacted anew.
  restore();
  fs::create_directories(mail() / "COMPACT.NEW");
  fixtures::WriteFile(mail() / "COMPACT.NEW" / "MAIL.BOX", compacted.at("MAIL.BOX").substr(0, 10));
  EXPECT_EQ(Client({"list"}, "ws2").status, 0);
  EXPECT_EQ(MailboxFiles(mail()), old);
  ASSERT_EQ(Po({"compact", po().string()}).status, 0);
  EXPECT_EQ(MailboxFiles(mail()), compacted);
  CheckClean();
}

// A post office of many letters from PETROV to IVANOV, every other one over, compacted by a
// real ulmex-po that is killed at moments spread over its run.
class CompactKillTest : public ToolTest {
 protected:
  void SetUp() override {
    StandardPostOffice();
    std::vector<uint8_t> records;
    std::string ivanov, petrov;
    for (int i = 0; i < kLetters; ++i) {
      const bool over = i % 2 == 0;
      envelopes::MailBox record;
      record.kind = over ? envelopes::kRecordClosed : envelopes::kRecordWritten;
      record.stamp = {static_cast<uint8_t>(1 + i % 28), static_cast<uint8_t>(1 + i / 28 % 12), 126,
                      static_cast<uint8_t>(i / 3600 % 24), static_cast<uint8_t>(i / 60 % 60),
                      static_cast<uint8_t>(i % 60)};
      envelopes::SetPaddedField(record.senderName, envelopes::kSenderNameLength, "PETROV");
      envelopes::SetPaddedField(record.senderHost, envelopes::kHostLength, "AAA");
      record.position = static_cast<int32_t>(records.size());
      record.subject = "letter " + std::to_string(i);
      envelopes::AdressItem to;
      envelopes::SetPaddedField(to.name, envelopes::kSenderNameLength, "IVANOV");
      envelopes::SetPaddedField(to.host, envelopes::kHostLength, "AAA");
      to.stamp = record.stamp;
      to.state = over ? EML_DELIVERY_RECEIVED : EML_DELIVERY_BOX;
      record.recipients.push_back(to);
      const int32_t position = record.position;
      envelopes::EncodeCentralRecord(record, records);
      auto entry = [&](uint8_t kind, uint8_t status) {
        std::string bytes{static_cast<char>(kind), 6};
        bytes.append(reinterpret_cast<const char*>(record.stamp.data()), 6);
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(static_cast<uint32_t>(position) >> (8 * b));
        return bytes + static_cast<char>(status);
      };
      ivanov += entry(6, over ? EML_STATUS_RECEIVED : EML_STATUS_DELIVERED);
      petrov += entry(8, over ? EML_STATUS_CLOSED : EML_STATUS_SENT_ITEM);
    }
    fixtures::WriteFile(mail() / "MAIL.BOX", std::string(records.begin(), records.end()));
    fixtures::WriteFile(mail() / "IVANOV.BOX", ivanov);
    fixtures::WriteFile(mail() / "PETROV.BOX", petrov);
  }
  static constexpr int kLetters = 40000;
};

TEST_F(CompactKillTest, AKillAtAnyMomentLeavesTheOldOrTheNewPostOffice) {
  const fs::path saved = root() / "saved";
  fs::copy(mail(), saved, fs::copy_options::recursive);
  const auto old = MailboxFiles(mail());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Po({"compact", po().string()}).status, 0);
  const auto took = std::chrono::steady_clock::now() - started;
  const auto compacted = MailboxFiles(mail());
  ASSERT_NE(compacted, old);

  int old_seen = 0, new_seen = 0;
  for (int step = 0; step <= 12; ++step) {
    SCOPED_TRACE("killed after " + std::to_string(step) + "/10 of a run");
    fs::remove_all(mail());
    fs::copy(saved, mail(), fs::copy_options::recursive);
    {
      const StartedTool compact("ulmex-po", {.args = {"compact", po().string()}, .machine_root = machine()});
      std::this_thread::sleep_for(took * step / 10);
    }  // killed here, if it still runs
    const ToolRun logon = Client({"list"}, "ws2");  // finishes a switch that was cut off
    EXPECT_EQ(logon.status, 0) << logon.err;
    const auto now = MailboxFiles(mail());
    EXPECT_TRUE(now == old || now == compacted) << "neither the old nor the new post office";
    old_seen += now == old;
    new_seen += now == compacted;
    ASSERT_EQ(Po({"compact", po().string()}).status, 0);
    EXPECT_EQ(MailboxFiles(mail()), compacted);
  }
  std::printf("killed compactions: %d left the old post office, %d the new one\n", old_seen, new_seen);
}

}  // namespace
}  // namespace tool_tests

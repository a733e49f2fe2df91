// The reading that judges the stress rounds must see each kind of damage it claims to
// find: a small post office made by the real tools, with two letters (one received, one
// still waiting), is tampered with one way at a time and the audit must name the fault.
#include "audit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "journal.h"
#include "mailbox_files.h"
#include "stress_world.h"
#include "tool_process.h"
#include "workstation_loop.h"

namespace stress {
namespace {

namespace fs = std::filesystem;

// Replaces the whole file with the given bytes, creating it if needed; the cases use it for stray
// files and to rewrite a journal after editing its text.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Adds bytes at the end of the file and leaves what was there, which is how the cases plant a
// second copy of a box entry or a MAIL.BOX record.
void Append(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// Overwrites a single byte at the offset and keeps the rest of the file and its size; opening for
// both reading and writing is what stops the stream from truncating the file.
void Poke(const fs::path& path, int64_t offset, uint8_t value) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  file.put(static_cast<char>(value));
}

// Two workstations; A went from the first to the second, who received it; B went from the
// first to the second and to the connected node, and waits.
class AuditTest : public ::testing::Test {
 protected:
  // Builds one post office for the whole suite with the real tools. It sends both letters, then
  // has the second workstation receive W1-1-1 and journals that as start, try and done lines, so
  // the audit sees a finished receive. Last, it keeps copies of the mail folder, the inbox and the
  // local mail folder, which SetUp restores before every case.
  static void SetUpTestSuite() {
    world_ = new StressWorld(2);
    const StressWorkstation& from = world_->workstations()[0];
    const StressWorkstation& to = world_->workstations()[1];
    Send(from, "W1-1-1", {to.address});
    Send(from, "W1-1-2", {to.address, StressWorld::kRemoteAddress});
    JournalWriter journal(to.journal);
    journal.Line({"start", to.box_name, "1"});
    // The entry's offset in the second user's box is both the argument to ulmex receive and the
    // field of the try line; it is kept for the case that notes this receive twice.
    const int64_t entry = EntryOf(to.box_name, "W1-1-1");
    receive_entry_ = entry;
    journal.Line({"try", "receive", "W1-1-1", std::to_string(entry)});
    const ToolResult run = RunTool("ulmex", {"receive", "--raw", "--entry", std::to_string(entry), "--into", to.inbox.string()},
                                   to.machine_root, to.scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    // Status 0 and an empty error, then one NAME|SIZE|HASH|PATH field is added for each file the
    // receive printed.
    std::vector<std::string> line = {"done", "receive", "W1-1-1", "0", ""};
    size_t from_at = 0;
    // Only output lines that begin with two blanks name a file, as "  NAME  PATH". The name may
    // hold single blanks, so the next double blank, searched for from position 2, ends it. For
    // example, "  QZMAIL.TXT  /w/in box/QZMAIL.TXT" gives the name QZMAIL.TXT and the path after
    // the gap.
    for (size_t end; (end = run.out.find('\n', from_at)) != std::string::npos; from_at = end + 1) {
      const std::string text = run.out.substr(from_at, end - from_at);
      if (text.rfind("  ", 0) != 0) continue;
      const size_t gap = text.find("  ", 2);
      // The file is read right after the receive, so the size and hash in the journal are those of
      // what ulmex wrote.
      const std::string path = text.substr(gap + 2), bytes = ReadBytes(path);
      line.push_back(text.substr(2, gap - 2) + "|" + std::to_string(bytes.size()) + "|" + ContentHash(bytes) + "|" +
                     path);
    }
    // Kept on the heap for the whole suite: cases replay this exact done line or alter one of its
    // fields.
    receive_line_ = new std::vector<std::string>(line);
    journal.Line(line);
    // Each snapshot lies beside its folder, under the given name in the folder's parent.
    Keep(world_->mail_dir(), "MAIL.orig");
    Keep(to.inbox, "in box.orig");
    Keep(to.local_mail, "local mail.orig");
  }
  static void TearDownTestSuite() {
    delete receive_line_;
    delete world_;
  }
  // Every case starts from the untouched files.
  void SetUp() override {
    Restore(world_->mail_dir(), "MAIL.orig");
    Restore(world_->workstations()[1].inbox, "in box.orig");
    Restore(world_->workstations()[1].local_mail, "local mail.orig");
    for (const StressWorkstation& ws : world_->workstations()) {
      const fs::path kept = ws.journal.string() + ".orig";
      if (!fs::exists(kept)) fs::copy_file(ws.journal, kept);
      fs::copy_file(kept, ws.journal, fs::copy_options::overwrite_existing);
    }
  }

  // Journals a send the way a workstation does: the send line goes out before ulmex runs, and the
  // sent line with exit 0 only after it succeeds. Each address is inserted as a "--to" pair right
  // after "send", so the pairs end up in the reverse of the given order, while the journaled TO
  // field keeps the given order.
  static void Send(const StressWorkstation& ws, const std::string& token, const std::vector<std::string>& to) {
    const fs::path file = ws.outbox / "a rather long report name.txt";
    std::string bytes = "[" + token + "]\n";
    while (bytes.size() < 900) bytes += "почта mail ";
    Write(file, bytes);
    std::vector<std::string> args = {"send",   "--subject",       "Письмо [" + token + "]",
                                     "--text", LetterText(token), file.string()};
    std::string to_field;
    for (const std::string& address : to) {
      args.insert(args.begin() + 1, {"--to", address});
      to_field += (to_field.empty() ? "" : ",") + address;
    }
    JournalWriter journal(ws.journal);
    const std::string text = LetterTextFile(token);
    // Two file fields, the letter text as QZMAIL.TXT and the attachment under its name on this
    // machine, each as NAME|SIZE|HASH: exactly three parts, as the journal reader demands.
    journal.Line({"send", token, to_field, "QZMAIL.TXT|" + std::to_string(text.size()) + "|" + ContentHash(text),
                  "a rather long report name.txt|" + std::to_string(bytes.size()) + "|" + ContentHash(bytes)});
    const ToolResult run = RunTool("ulmex", args, ws.machine_root, ws.scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    journal.Line({"sent", token, "0", ""});
  }

  static void Keep(const fs::path& dir, const std::string& name) {
    fs::copy(dir, dir.parent_path() / name, fs::copy_options::recursive);
  }
  // Removing the folder first makes files that a case added, such as a stray stored file or a
  // link, disappear as well.
  static void Restore(const fs::path& dir, const std::string& name) {
    fs::remove_all(dir);
    fs::copy(dir.parent_path() / name, dir, fs::copy_options::recursive);
  }

  // MAIL.BOX is parsed again on every call, so offsets follow any tampering. The static holder
  // keeps the returned reference valid after the call, but the next call overwrites it, so a
  // caller must finish using one record before it asks for another.
  static const CentralRecord& RecordOf(const std::string& token) {
    static CentralFile file;
    file = ReadCentralFile(ReadBytes(world_->mail_dir() / "MAIL.BOX"));
    for (const CentralRecord& record : file.records)
      if (FindToken(record.subject) == token) return record;
    throw std::runtime_error("no record of " + token);
  }
  // Looks up the record's offset in MAIL.BOX, then returns the file offset of the entry of kind 6
  // in NAME.BOX whose position field equals it; it throws if no such entry exists.
  static int64_t EntryOf(const std::string& box, const std::string& token) {
    const int64_t position = RecordOf(token).offset;
    for (const BoxEntry& entry : ReadBoxFile(ReadBytes(world_->mail_dir() / (box + ".BOX"))).entries)
      if (entry.position == position && entry.kind == 6) return entry.offset;
    throw std::runtime_error("no entry of " + token + " in " + box);
  }
  // Where the delivery state of recipient k of a record lies.
  static int64_t StateOffset(const CentralRecord& record, size_t k) {
    return record.offset + 54 +
           static_cast<int64_t>(record.subject.size() + record.reference.size() + 20 * record.files.size() + 18 * k);
  }

  // Reads every workstation's journal again into a fresh Journal, so journal lines added by a case
  // count. With kills the kill count is 1. The tamper cases pass no listings at all and expect no
  // listing finding, whereas a user given an empty list is judged against it.
  AuditReport Run(bool kills = false, std::map<std::string, std::vector<std::string>> listed = {}) {
    Journal journal;
    for (const StressWorkstation& ws : world_->workstations()) ReadJournal(ws.journal, ws.box_name, journal);
    return Audit(*world_, journal,
                 {.kills = kills, .kill_count = kills ? 1u : 0u, .check_json = {}, .listed = std::move(listed)});
  }

  static StressWorld* world_;
  static std::vector<std::string>* receive_line_;
  static int64_t receive_entry_;
};

StressWorld* AuditTest::world_ = nullptr;
std::vector<std::string>* AuditTest::receive_line_ = nullptr;
int64_t AuditTest::receive_entry_ = -1;

// Collects what ulmex list prints for each user and checks that the audit of the untouched post
// office finds nothing. The figures must match the setup: two sends done, one receive done, two
// records, and one record still waiting because W1-1-2 has not been received.
TEST_F(AuditTest, TheUntouchedPostOfficeIsClean) {
  // With what ulmex list really shows each user.
  std::map<std::string, std::vector<std::string>> listed;
  for (const StressWorkstation& ws : world_->workstations()) {
    const ToolResult list = RunTool("ulmex", {"list"}, ws.machine_root, ws.scratch);
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string>& tokens = listed[ws.box_name];
    // Every '[' starts a candidate, and FindToken reads the token from the 20 characters that
    // follow; moving past the '[' lets the search go on to the next one.
    for (size_t at = 0; (at = list.out.find('[', at)) != std::string::npos; ++at)
      tokens.push_back(FindToken(list.out.substr(at, 20)));
  }
  EXPECT_EQ(listed[world_->workstations()[1].box_name], std::vector<std::string>{"W1-1-2"});
  const AuditReport report = Run(false, listed);
  EXPECT_TRUE(report.findings.empty()) << report.FindingsText();
  EXPECT_EQ(report.figures.sends_done, 2u);
  EXPECT_EQ(report.figures.receives_done, 1u);
  EXPECT_EQ(report.figures.records, 2u);
  EXPECT_EQ(report.figures.records_pending, 1u);
}

struct Tampering {
  const char* what;
  std::function<void(const StressWorld&)> tamper;
  // Compared as a set for equality, so a check that fails without being listed here fails the case
  // just as a missing one does.
  std::vector<std::string> expected;  // checks that must fail
};

TEST_F(AuditTest, EachTamperingIsNamed) {
  const fs::path mail = world_->mail_dir();
  const std::string second = world_->workstations()[1].box_name;
  const fs::path second_box = mail / (second + ".BOX");
  const fs::path second_journal = world_->workstations()[1].journal, first_journal = world_->workstations()[0].journal;
  const std::vector<Tampering> cases = {
      {"an incoming entry appended twice",
       [&](const StressWorld&) {
         const std::string box = ReadBytes(second_box);
         // Copies 13 bytes from the W1-1-2 entry, the length this test takes for one box entry,
         // onto the end of the box.
         Append(second_box, box.substr(static_cast<size_t>(EntryOf(second, "W1-1-2")), 13));
       },
       {"a letter lies in a recipient's box more than once"}},
      {"a stored file of the waiting letter removed",
       [&](const StressWorld&) { fs::remove(mail / "MAILFIL" / ("m" + RecordOf("W1-1-2").files[1].number + ".fil")); },
       {"a waiting letter lost a stored file"}},
      {"a stray stored file",
       [&](const StressWorld&) { Write(mail / "MAILFIL" / "m999999.fil", "x"); },
       {"a stored file that no record names"}},
      {"a link to a file beside the post office",
       [&](const StressWorld& world) {
         Write(world.root() / "report.txt", "x");
         // The relative target resolves from the mail folder, so it reaches the report file at the
         // world's root when that folder lies two levels below the root.
         fs::create_symlink("../../report.txt", mail / "LINK.BOX");
       },
       {"a symbolic link lies in the post office or a local mail folder"}},
      {"a letter the journal saw sent that MAIL.BOX lacks",
       [&](const StressWorld&) {
         JournalWriter journal(first_journal);
         // A token that ulmex never saw, journaled as sent with exit 0, so no record in MAIL.BOX
         // can match it.
         journal.Line({"send", "W1-1-9", "LI.AAA", "QZMAIL.TXT|1|0"});
         journal.Line({"sent", "W1-1-9", "0", ""});
       },
       {"a letter sent with exit 0 is not in MAIL.BOX"}},
      {"the waiting letter's box entry says received",
       [&](const StressWorld&) { Poke(second_box, EntryOf(second, "W1-1-2") + 12, 7); },
       {"a letter left a box without any receive or delete",
        "a box entry is marked but its recipient entry in MAIL.BOX is not"}},
      {"a failed receive, and yet the entry says received",
       [&](const StressWorld&) {
         const int64_t entry = EntryOf(second, "W1-1-2");
         // The byte at entry + 12 is set to 7, the same change as in the case before; here the
         // journal also shows a receive that failed, so the failure itself is judged as well.
         Poke(second_box, entry + 12, 7);
         JournalWriter journal(second_journal);
         journal.Line({"try", "receive", "W1-1-2", std::to_string(entry)});
         journal.Line({"done", "receive", "W1-1-2", "1", "ulmex: could not receive"});
       },
       {"ulmex receive failed", "a failed receive or delete took the letter from the box",
        "a box entry is marked but its recipient entry in MAIL.BOX is not"}},
      {"the receipt of the received letter missing",
       [&](const StressWorld&) {
         const fs::path first_box = mail / (world_->workstations()[0].box_name + ".BOX");
         // Removes the last 13 bytes of the first user's box, the entry this case names as the
         // receipt.
         fs::resize_file(first_box, fs::file_size(first_box) - 13);
       },
       {"the sender's box lacks a receipt"}},
      {"the received letter back in the local box",
       [&](const StressWorld&) {
         const fs::path local = world_->workstations()[1].local_mail / "LOCAL.BOX";
         for (const BoxEntry& entry : ReadBoxFile(ReadBytes(local)).entries)
           if (entry.kind == 16) Poke(local, entry.offset + 1, 6);
       },
       {"a letter received waits in the local box as well"}},
      {"one receive noted twice",
       [&](const StressWorld&) {
         JournalWriter journal(second_journal);
         journal.Line({"try", "receive", "W1-1-1", std::to_string(receive_entry_)});
         // Replays both the try line and the done line of the real receive, so the journal holds
         // two successful receives of W1-1-1 with the same file paths. That is why the duplicate
         // name is reported too.
         journal.Line(*receive_line_);
       },
       {"a letter was received or deleted more than once by one recipient", "two received files were given one name"}},
      {"a received file that differs",
       [&](const StressWorld&) {
         std::vector<std::string> line = *receive_line_;
         // The field reads NAME|SIZE|HASH|PATH. The second '|' comes right before the hash, and
         // its 16 hex digits are overwritten, so the journaled hash matches neither the file that
         // was sent nor the file on disk.
         line.back().replace(line.back().find('|', line.back().find('|') + 1) + 1, 16, "0123456789abcdef");
         std::string text = ReadBytes(second_journal);
         // The real done line is the last line of the journal after SetUp; cutting at its start
         // removes it, so only the altered line remains to close the try.
         text = text.substr(0, text.rfind("done\t"));
         Write(second_journal, text);
         JournalWriter(second_journal).Line(line);
       },
       {"received files differ from the files sent", "a received file was overwritten or removed later"}},
      {"a received file under another name",
       [&](const StressWorld&) {
         std::string text = ReadBytes(second_journal);
         // Only the done line holds "QZMAIL.TXT|", so only the NAME field changes; the path after
         // it still ends in QZMAIL.TXT.
         text.replace(text.find("QZMAIL.TXT|"), 10, "QZMAIL.TXX");
         Write(second_journal, text);
       },
       {"a received file does not carry the name it was sent under"}},
      {"a received file removed afterwards",
       [&](const StressWorld&) { fs::remove(receive_line_->back().substr(receive_line_->back().rfind('|') + 1)); },
       {"a received file was overwritten or removed later"}},
      {"the waiting letter's record closed",
       [&](const StressWorld&) { Poke(mail / "MAIL.BOX", RecordOf("W1-1-2").offset + 1, 13); },
       {"a record was completed while a recipient still waits", "a stored file of a completed letter stays"}},
      {"the received letter's record waiting again",
       [&](const StressWorld&) { Poke(mail / "MAIL.BOX", RecordOf("W1-1-1").offset + 1, 11); },
       {"a record waits although every recipient is done"}},
      {"the node recipient of the waiting letter marked not delivered",
       [&](const StressWorld&) { Poke(mail / "MAIL.BOX", StateOffset(RecordOf("W1-1-2"), 1), 0); },
       {"a recipient of a letter sent with exit 0 is marked not delivered"}},
      {"MAIL.BOX cut inside its last record",
       [&](const StressWorld&) { fs::resize_file(mail / "MAIL.BOX", fs::file_size(mail / "MAIL.BOX") - 5); },
       {"MAIL.BOX holds a stretch that is no record", "a letter sent with exit 0 is not in MAIL.BOX",
        "a box entry points at no record of MAIL.BOX", "a stored file that no record names"}},
      {"a record appended twice",
       [&](const StressWorld&) {
         const CentralRecord& record = RecordOf("W1-1-2");
         std::string bytes = ReadBytes(mail / "MAIL.BOX");
         std::string copy = bytes.substr(static_cast<size_t>(record.offset), static_cast<size_t>(record.length));
         const auto at = static_cast<uint32_t>(bytes.size());
         // Writes the copy's new offset, the current file size, little-endian into bytes 31 to 34,
         // so the copy claims its own place. A size of 0x1234, for example, is written as 34 12 00
         // 00.
         for (int i = 0; i < 4; ++i) copy[31 + i] = static_cast<char>(at >> (8 * i));
         Append(mail / "MAIL.BOX", copy);
       },
       {"a letter lies in MAIL.BOX more than once", "two records of MAIL.BOX carry one stamp",
        "two file entries name one stored file"}},
      {"a record cut short, the next one appended straight behind its bytes",
       [&](const StressWorld&) {
         const CentralRecord& record = RecordOf("W1-1-2");
         std::string bytes = ReadBytes(mail / "MAIL.BOX");
         std::string cut = bytes.substr(static_cast<size_t>(record.offset), static_cast<size_t>(record.length) - 5);
         std::string next = bytes.substr(static_cast<size_t>(record.offset), static_cast<size_t>(record.length));
         const auto at = static_cast<uint32_t>(bytes.size());
         // The full copy starts right behind the torn one, so its stated offset is the old end
         // plus the length of the cut copy.
         const auto behind = static_cast<uint32_t>(at + cut.size());
         for (int i = 0; i < 4; ++i) {
           cut[31 + i] = static_cast<char>(at >> (8 * i));
           next[31 + i] = static_cast<char>(behind >> (8 * i));
         }
         next[9 + 1] = 'X';  // another sender: a letter of its own
         Append(mail / "MAIL.BOX", cut + next);
       },
       {"a record of MAIL.BOX runs into the next one", "a letter lies in MAIL.BOX more than once",
        "two records of MAIL.BOX carry one stamp", "two file entries name one stored file"}},
  };
  // Listings, as ulmex list would print them, that do not match the box.
  for (const auto& [listed, expected] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, "a letter waiting in a box is not listed for its recipient"},
           {{"W1-1-2", "W1-1-1"}, "ulmex list shows a letter that does not wait in the box"}}) {
    // The listing checks run before the tamper cases inside the same test, so the files are
    // restored by hand before each one.
    SetUp();
    const AuditReport report = Run(false, {{second, listed}});
    std::set<std::string> failed;
    for (const auto& [check, finding] : report.findings) failed.insert(check);
    EXPECT_EQ(failed, std::set<std::string>{expected}) << report.FindingsText();
  }
  for (const Tampering& c : cases) {
    SetUp();
    c.tamper(*world_);
    const AuditReport report = Run();
    std::set<std::string> failed;
    for (const auto& [check, finding] : report.findings) failed.insert(check);
    EXPECT_EQ(failed, std::set<std::string>(c.expected.begin(), c.expected.end())) << c.what << ":\n"
                                                                                   << report.FindingsText();
  }
}

TEST_F(AuditTest, KillsExplainATornTailButNotALostLetter) {
  // Three bytes after the last record, the kind of tail a killed append leaves. They must pass
  // only when kills are declared.
  Append(world_->mail_dir() / "MAIL.BOX", std::string("\x06\x0b\x06", 3));
  // The second Run only builds the failure message.
  EXPECT_TRUE(Run(true).findings.empty()) << Run(true).FindingsText();
  EXPECT_EQ(Run(false).findings.count("MAIL.BOX holds a stretch that is no record"), 1u);

  // A receive cut by a kill may leave the entry marked, but then the workstation holds
  // the letter; here it does not.
  const std::string second = world_->workstations()[1].box_name;
  const int64_t entry = EntryOf(second, "W1-1-2");
  // Marks the W1-1-2 entry and journals a try with no done, a receive cut short. It also removes
  // the letter's first stored file, so the waiting letter is damaged as well, and the torn tail
  // from above stays explained by the kill.
  Poke(world_->mail_dir() / (second + ".BOX"), entry + 12, 7);
  JournalWriter(world_->workstations()[1].journal).Line({"try", "receive", "W1-1-2", std::to_string(entry)});
  fs::remove(world_->mail_dir() / "MAILFIL" / ("m" + RecordOf("W1-1-2").files[0].number + ".fil"));
  const AuditReport report = Run(true);
  std::set<std::string> failed;
  for (const auto& [check, finding] : report.findings) failed.insert(check);
  EXPECT_EQ(failed, (std::set<std::string>{"a waiting letter lost a stored file",
                                           "a killed receive took a letter that the workstation does not hold",
                                           "a box entry is marked but its recipient entry in MAIL.BOX is not"}))
      << report.FindingsText();
}

}  // namespace
}  // namespace stress

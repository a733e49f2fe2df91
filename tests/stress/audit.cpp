/*
 * Audits a stress run by reading the post office once (MAIL.BOX, every box file and the stored
 * files in MAILFIL) and matching it against the journal of what the workstations did. Auditor
 * takes a PostOffice snapshot in its constructor, and Run walks a fixed series of checks that all
 * feed one AuditReport through AuditReport::Add. Each finding carries a weight (lost, duplicated,
 * stranded, waiting though complete, other) that Add also tallies into the report's figures.
 * Damage a kill may explain is excused up to the number of kills. Failures of programs are not
 * reported as faults when outages were staged. Audit is the single entry point and runs one
 * Auditor once.
 */
#include "audit.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "mailbox_files.h"
#include "platform/codepage.h"
#include "workstation_loop.h"

namespace stress {
namespace {

namespace fs = std::filesystem;

// At most this many examples are kept per finding; later occurrences only raise its count.
constexpr size_t kExamples = 3;
// Box entry kinds: incoming letters in a recipient or node box, and sent items and receipts in the
// sender's box.
constexpr uint8_t kIncoming = 6, kSentItem = 8;
// Recipient states as this file compares them: kStateNode is the only state that keeps a recipient
// on another host pending, while deleted and received end the wait of a recipient on this node
// (see Pending).
constexpr uint8_t kStateNode = 1, kStateDeleted = 6, kStateReceived = 7;

// Each char goes through unsigned char because std::toupper requires a value representable as
// unsigned char, and a negative char would break that.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// NAME.NODE as the library splits an address: at most 7 and 3 characters, upper case.
std::pair<std::string, std::string> SplitAddress(const std::string& address) {
  // Without a dot the whole string is the name and the host is empty. For example "user.abcd"
  // gives ("USER", "ABC") and "longusername" gives ("LONGUSE", "").
  const size_t dot = address.find('.');
  const std::string name = address.substr(0, dot), host = dot == std::string::npos ? "" : address.substr(dot + 1);
  return {Upper(name.substr(0, 7)), Upper(host.substr(0, 3))};
}

// A file name as the post office keeps it (8 and 3 characters) of a name that fits them
// already, upper case in the DOS code page; "" for a longer name, whose short form is the
// sending side's choice.
std::string ShortName(const std::string& utf8_name) {
  // Letters are raised by explicit byte ranges rather than toupper, so the CP866 bytes of
  // lower-case Cyrillic map to their upper-case bytes whatever the locale.
  std::string name = platform::cp866(utf8_name);
  for (char& c : name) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
      b = static_cast<unsigned char>(b - 'a' + 'A');
    else if (b >= 0xA0 && b <= 0xAF)
      b = static_cast<unsigned char>(b - 0x20);  // а..п
    else if (b >= 0xE0 && b <= 0xEF)
      b = static_cast<unsigned char>(b - 0x50);  // р..я
    else if (b == 0xF1)
      b = 0xF0;  // ё
    c = static_cast<char>(b);
  }
  if (!name.empty() && name.back() == '.') name.pop_back();  // "README." is README
  const size_t dot = name.rfind('.');
  const size_t stem = dot == std::string::npos ? name.size() : dot;
  const size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
  // For example "readme.txt" becomes "README.TXT". "notes.backup" fails the three-character
  // extension limit. "a.b.txt" and "my file.txt" fail because a dot or space lies in the stem, and
  // ".profile" fails with an empty stem.
  if (stem == 0 || stem > 8 || extension > 3 || name.find_first_of(" .") < stem) return "";
  return name;
}

// Negative statuses are the journal's markers for programs that did not end by themselves; any
// other value is an exit code.
std::string ExitText(int status) {
  if (status == -2) return "hung and was killed after the time limit";
  if (status == -1) return "did not exit";
  return "exit " + std::to_string(status);
}

// A recipient on this node waits until its letter is deleted or received. A recipient on another
// node waits only while its state is kStateNode, and any other state there counts as done.
bool Pending(const RecipientEntry& to, const std::string& own_node) {
  if (to.host == own_node) return to.state != kStateDeleted && to.state != kStateReceived;
  return to.state == kStateNode;
}

// The text used in examples to point at a record: its byte offset, kind, stamp and sender.
std::string Describe(const CentralRecord& record) {
  return "record at " + std::to_string(record.offset) + " (kind " + std::to_string(record.kind) + ", " +
         StampText(record.stamp) + ", from " + record.sender + ")";
}

// Everything read from the post office once.
struct PostOffice {
  // The parsed MAIL.BOX: its records in file order, plus the damaged stretches and overlaps the
  // reader found.
  CentralFile central;
  // Only the boxes ReadPostOffice names are present; a lookup of any other box finds nothing.
  std::map<std::string, BoxFile> boxes;  // by NAME of NAME.BOX
  std::set<std::string> stored;          // six-digit numbers in MAILFIL
  // Records grouped by the token in their subject, in file order, with untokened records under "".
  // The pointers point into central.records, so they stay valid only while that vector is not
  // copied or resized.
  std::map<std::string, std::vector<const CentralRecord*>> by_token;

  // Returns the entries of one box that point at the record at this position and have the given
  // kind, live or deleted alike; entries with any other marker are left out. equal_range returns
  // every entry at that position, so duplicates all come back. An unknown box gives an empty list.
  std::vector<const BoxEntry*> EntriesAt(const std::string& box, int64_t position, uint8_t kind) const {
    std::vector<const BoxEntry*> found;
    auto it = boxes.find(box);
    if (it == boxes.end()) return found;
    const auto [from, to] = it->second.by_position.equal_range(static_cast<int32_t>(position));
    for (auto at = from; at != to; ++at) {
      const BoxEntry& entry = it->second.entries[at->second];
      if (entry.kind == kind && (entry.live() || entry.deleted())) found.push_back(&entry);
    }
    return found;
  }
  const BoxEntry* EntryAtOffset(const std::string& box, int64_t offset) const {
    auto it = boxes.find(box);
    // Entries are located by dividing the offset by 13, so only multiples of 13 can name an entry:
    // offset 26 gives index 2, while offset 27 or a negative offset gives null.
    if (it == boxes.end() || offset < 0 || offset % 13 != 0) return nullptr;
    const size_t index = static_cast<size_t>(offset / 13);
    return index < it->second.entries.size() ? &it->second.entries[index] : nullptr;
  }
};

// Reads a fixed set of boxes: the remote node's box, the broadcast box VSEM and one per
// workstation. by_token is filled last, once central holds its final records, since it keeps
// pointers into them.
PostOffice ReadPostOffice(const StressWorld& world) {
  PostOffice po;
  po.central = ReadCentralFile(ReadBytes(world.mail_dir() / "MAIL.BOX"));
  std::vector<std::string> names = {StressWorld::kRemoteNode, "VSEM"};
  for (const StressWorkstation& ws : world.workstations()) names.push_back(ws.box_name);
  for (const std::string& name : names) po.boxes[name] = ReadBoxFile(ReadBytes(world.mail_dir() / (name + ".BOX")));
  po.stored = StoredFileNumbers(world.mail_dir() / "MAILFIL");
  for (const CentralRecord& record : po.central.records) po.by_token[FindToken(record.subject)].push_back(&record);
  return po;
}

// Letters a workstation still holds as received ones: live entries of kind 16 in its
// local box, by token (a token twice when it is there twice).
std::multiset<std::string> LocalLetters(const StressWorkstation& ws) {
  // LMAIL.BOX is read in the central-file layout and LOCAL.BOX in the box layout. Each live
  // kind-16 entry is resolved through its position into LMAIL.BOX, and an entry whose position
  // names no record is skipped.
  constexpr uint8_t kLocalReceived = 16;
  std::multiset<std::string> tokens;
  const CentralFile records = ReadCentralFile(ReadBytes(ws.local_mail / "LMAIL.BOX"));
  for (const BoxEntry& entry : ReadBoxFile(ReadBytes(ws.local_mail / "LOCAL.BOX")).entries)
    if (entry.live() && entry.kind == kLocalReceived)
      if (const CentralRecord* record = records.At(entry.position)) tokens.insert(FindToken(record->subject));
  return tokens;
}

// Tokens of letters whose files lie in a workstation's receive directory: delivered by a
// receive that was killed before the workstation could note it.
std::set<std::string> LeftInReceiveDirectory(const StressWorkstation& ws) {
  // The error code makes a missing or unreadable directory yield an empty set instead of throwing.
  // Only the first 200 bytes of each file are searched for a token, and files without one add
  // nothing.
  std::set<std::string> tokens;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(ws.inbox, error)) {
    const std::string bytes = ReadBytes(item.path());
    const std::string token = FindToken(bytes.substr(0, 200));
    if (!token.empty()) tokens.insert(token);
  }
  return tokens;
}

class Auditor {
 public:
  // The PostOffice is read here, once, so every check sees the same snapshot. sends_ indexes sends
  // by token for CheckReceivedFiles; if two sends share a token, the later one wins.
  Auditor(const StressWorld& world, const Journal& journal, const AuditOptions& options)
      : world_(world), journal_(journal), options_(options), po_(ReadPostOffice(world)) {
    for (const SendAction& send : journal.sends) sends_[send.token] = &send;
  }

  // CheckCentralFile must run before CheckBoxes, because both draw on the kill allowance of
  // TornByAKill and damage in MAIL.BOX uses it up first. The report is moved out at the end, so an
  // Auditor yields one report only.
  AuditReport Run() {
    r_.figures.kills = options_.kill_count;
    r_.figures.incarnations = static_cast<size_t>(journal_.incarnations);
    r_.figures.records = po_.central.records.size();
    CheckCentralFile();
    CheckBoxes();
    for (const SendAction& send : journal_.sends) CheckSend(send);
    CheckRecords();
    CheckStoredFiles();
    CheckActions();
    CheckTakenLetters();
    CheckMarksFinished();
    CheckListings();
    CheckPlainFiles();
    // Like send, receive and delete failures, list failures are faults only when no outages were
    // staged.
    if (!options_.outages)
      for (const std::string& error : journal_.list_errors) r_.Add("ulmex list failed", Weight::kOther, error);
    for (const std::string& line : journal_.unreadable) r_.Add("a journal line cannot be read", Weight::kOther, line);
    for (const std::string& fault : journal_.faults)
      r_.Add("a sanitizer reported a fault of ulmex", Weight::kOther, fault);
    // A list counts as failed when its status text lacks " exit 0"; count is how many lists ended
    // with that status.
    for (const auto& [what, count] : journal_.list_status)
      if (what.find(" exit 0") == std::string::npos) r_.figures.lists_failed += static_cast<size_t>(count);
    // Runs only when the output of ulmex-po check was supplied.
    if (!options_.check_json.empty()) JudgeCheck();
    return std::move(r_);
  }

 private:
  // A killed append may leave the start of a record or entry behind; more of those than
  // kills is damage.
  bool TornByAKill() { return options_.kills && ++torn_ <= options_.kill_count; }

  // Reports damage the MAIL.BOX reader found, overlapping records, one stamp used twice, one
  // stored file named twice, records with no letter token and letters stored more than once. For a
  // repeat, the example names the first offset seen, which the maps keep because emplace never
  // overwrites.
  void CheckCentralFile() {
    for (const Damage& damage : po_.central.damage) {
      const std::string example =
          "MAIL.BOX bytes " + std::to_string(damage.from) + " to " + std::to_string(damage.to) + ": " + damage.what;
      // A torn stretch is skipped only while the allowance lasts: with 2 kills, the third torn
      // stretch is reported. Overlaps are never excused.
      if (TornByAKill()) continue;
      r_.Add("MAIL.BOX holds a stretch that is no record", Weight::kOther, example);
    }
    for (const Damage& overlap : po_.central.overlaps)
      r_.Add("a record of MAIL.BOX runs into the next one", Weight::kOther,
             "MAIL.BOX bytes " + std::to_string(overlap.from) + " to " + std::to_string(overlap.to) + ": " +
                 overlap.what);
    std::map<Stamp, int64_t> stamps;
    std::map<std::string, int64_t> numbers;
    for (const CentralRecord& record : po_.central.records) {
      if (!stamps.emplace(record.stamp, record.offset).second)
        r_.Add("two records of MAIL.BOX carry one stamp", Weight::kOther,
               Describe(record) + " and the record at " + std::to_string(stamps[record.stamp]));
      for (const FileEntry& file : record.files)
        if (!numbers.emplace(file.number, record.offset).second)
          r_.Add("two file entries name one stored file", Weight::kOther,
                 "m" + file.number + ".fil in the records at " + std::to_string(numbers[file.number]) + " and " +
                     std::to_string(record.offset));
    }
    // All records without a token form one finding whose count is their number. A token found in n
    // records counts n - 1 duplicates.
    for (const auto& [token, records] : po_.by_token) {
      if (token.empty()) {
        r_.Add("a record of MAIL.BOX belongs to no letter sent", Weight::kOther, Describe(*records.front()),
               records.size());
        continue;
      }
      if (records.size() > 1)
        r_.Add("a letter lies in MAIL.BOX more than once", Weight::kDuplicated,
               token + ": " + std::to_string(records.size()) + " records, the first " + Describe(*records[0]),
               records.size() - 1);
    }
  }

  // Each box is judged for a partial tail (excused like torn records) and for any entry in VSEM.
  // Entries are judged for a marker that is neither live nor deleted. Live or deleted entries are
  // also judged for a negative position, a position naming no record, or, for incoming entries, a
  // stamp other than the record's.
  void CheckBoxes() {
    for (const auto& [name, box] : po_.boxes) {
      if (box.partial_tail != 0 && !TornByAKill())
        r_.Add("a box ends in a partial entry", Weight::kOther,
               name + ".BOX: " + std::to_string(box.partial_tail) + " bytes");
      if (name == "VSEM" && !box.entries.empty())
        r_.Add("the broadcast box got entries", Weight::kOther, std::to_string(box.entries.size()) + " entries");
      for (const BoxEntry& entry : box.entries) {
        const std::string where = name + ".BOX at " + std::to_string(entry.offset);
        if (!entry.live() && !entry.deleted()) {
          r_.Add("a box entry is damaged", Weight::kOther, where + ": marker " + std::to_string(entry.marker));
          continue;
        }
        const CentralRecord* record = po_.central.At(entry.position);
        if (entry.position < 0)
          r_.Add("a box entry holds a negative position", Weight::kOther,
                 where + " holds " + std::to_string(entry.position));
        else if (record == nullptr)
          r_.Add("a box entry points at no record of MAIL.BOX", Weight::kOther,
                 where + " points at " + std::to_string(entry.position));
        else if (entry.kind == kIncoming && entry.stamp != record->stamp)
          r_.Add("a box entry's stamp differs from its record's", Weight::kOther, where + " and " + Describe(*record));
      }
    }
  }

  void CheckSend(const SendAction& send) {
    ++r_.figures.sends;
    if (!send.status)
      ++r_.figures.sends_cut;
    else if (*send.status == 0)
      ++r_.figures.sends_done;
    else {
      ++r_.figures.sends_failed;
      if (!options_.outages)
        r_.Add("ulmex send failed", Weight::kOther,
             send.token + " from " + send.workstation + ": " + ExitText(*send.status) + ": " + send.error);
    }
    auto found = po_.by_token.find(send.token);
    if (found == po_.by_token.end()) {
      // A send that was cut or failed may never have reached MAIL.BOX, so only a successful one is
      // lost when absent. Comparing the optional with 0 is false when it holds no status.
      if (send.status == 0)
        r_.Add("a letter sent with exit 0 is not in MAIL.BOX", Weight::kLost, send.token + " from " + send.workstation);
      return;
    }
    // Only the first record with the token is checked; further copies were already counted in
    // CheckCentralFile.
    const CentralRecord& record = *found->second.front();
    if (send.status && *send.status != 0 && !options_.outages)
      r_.Add("ulmex send reported a failure for a letter that went out", Weight::kOther,
             send.token + ": " + ExitText(*send.status) + ", yet " + Describe(record));

    std::multiset<std::pair<std::string, std::string>> expected, stored;
    for (const std::string& address : send.to) expected.insert(SplitAddress(address));
    for (const RecipientEntry& to : record.recipients) stored.insert({to.name, to.host});
    // The comparison is by set, so an address named twice on either side is no difference.
    // Addresses are first reduced by SplitAddress to the 7 and 3 upper-case characters a record
    // holds.
    if (std::set(expected.begin(), expected.end()) != std::set(stored.begin(), stored.end()))
      r_.Add("the record's recipients differ from the letter's", Weight::kOther, send.token + ": " + Describe(record));
    if (record.files.size() != send.files.size())
      r_.Add("the record's file entries differ from the letter's files", Weight::kLost,
             send.token + ": " + std::to_string(record.files.size()) + " entries for " +
                 std::to_string(send.files.size()) + " files");
    for (const FileEntry& file : record.files) ++(file.packed() ? r_.figures.packed_files : r_.figures.plain_files);

    const bool done = send.status == 0;
    // A send killed after its record was appended is finished by the workstation's next send
    // (the settling round sends one from each): its entries must all be there as well.
    const bool killed = !send.status || *send.status < 0;
    // Counts recipients on this node whose state is deleted or received; each of them should have
    // left a receipt in the sender's box.
    size_t local_done = 0;
    for (const RecipientEntry& to : record.recipients) {
      // A recipient on this node has a box named after it. A recipient on another node is found in
      // the box named after that host.
      const bool local = to.host == StressWorld::kNode;
      const std::string box = local ? to.name : to.host;
      const size_t entries = po_.EntriesAt(box, record.offset, kIncoming).size();
      const std::string who = send.token + " to " + to.name + "." + to.host;
      // Both a send with exit 0 and a killed send (no status, or a negative one) must have left
      // every entry. A send that failed with a positive code is not held to this.
      if (entries == 0 && done)
        r_.Add(local ? "a recipient's box lacks a letter sent with exit 0"
                     : "the node box lacks a letter sent with exit 0",
               Weight::kLost, who + ", " + Describe(record));
      if (entries == 0 && killed)
        r_.Add(local ? "a recipient's box lacks a letter of a send killed after its record"
                     : "the node box lacks a letter of a send killed after its record",
               Weight::kLost, who + ", " + Describe(record));
      if (entries > 1)
        r_.Add(local ? "a letter lies in a recipient's box more than once"
                     : "a letter lies in the node box more than once",
               Weight::kDuplicated, who + ": " + std::to_string(entries) + " entries", entries - 1);
      // On a send with exit 0, a recipient state still 0 means the delivery mark was never
      // written.
      if (done && to.state == 0)
        r_.Add("a recipient of a letter sent with exit 0 is marked not delivered", Weight::kLost, who);
      if (local && (to.state == kStateDeleted || to.state == kStateReceived)) ++local_done;
    }
    // The sender's box: the sent item, and one receipt for each recipient here who is done.
    const std::vector<const BoxEntry*> own = po_.EntriesAt(Upper(record.sender), record.offset, kSentItem);
    const bool sent_item =
        std::any_of(own.begin(), own.end(), [&](const BoxEntry* e) { return e->stamp == record.stamp; });
    if (done && !sent_item)
      r_.Add("the sender's box lacks the sent item of a letter sent with exit 0", Weight::kOther, send.token);
    // For a killed send, any kind-8 entry at the record will do, since the stamp alone cannot tell
    // its sent item from a receipt.
    if (killed && own.empty())
      r_.Add("the sender's box lacks the sent item of a send killed after its record", Weight::kOther, send.token);
    // A send killed after the recipients' entries gets its sent item from the workstation's
    // next send, but the receipt of a delete carries the record's stamp as a sent item does:
    // the entries of such a send are judged by their count alone.
    const bool cut = !send.status;
    // For a cut send with two local recipients done: three entries give sent_items 1 and pass,
    // since 3 >= 1 + 2. Two entries give sent_items 0 and pass, since 2 >= 0 + 2. One entry gives
    // 0 and is reported as 1 receipt for 2 recipients.
    const size_t sent_items = cut ? (own.size() > local_done ? 1 : 0) : (sent_item ? 1 : 0);
    // Receipts are counted only when the sent item was found or the send was cut. A missing sent
    // item is reported on its own above.
    if ((sent_item || cut) && own.size() < sent_items + local_done)
      r_.Add("the sender's box lacks a receipt", Weight::kOther,
             send.token + ": " + std::to_string(own.size() - sent_items) + " receipts for " +
                 std::to_string(local_done) + " recipients done");
    // Any entry beyond one sent item and one receipt per done recipient is a duplicate: 4 entries
    // for 2 done recipients count 1.
    if (own.size() > 1 + local_done)
      r_.Add(
          "sent items or receipts lie in the sender's box more than once", Weight::kDuplicated,
          send.token + ": " + std::to_string(own.size()) + " entries for " + std::to_string(local_done) + " receipts",
          own.size() - 1 - local_done);
  }

  // A record of kind 11 still waits. It must have at least one pending recipient, and while one is
  // pending it must keep all its stored files. Kinds 13 and 14 count as completed and must have no
  // pending recipient. Any other kind is reported.
  void CheckRecords() {
    for (const CentralRecord& record : po_.central.records) {
      bool pending = false;
      for (const RecipientEntry& to : record.recipients) pending = pending || Pending(to, StressWorld::kNode);
      if (record.kind == 11) {
        ++r_.figures.records_pending;
        if (!pending)
          r_.Add("a record waits although every recipient is done", Weight::kPendingComplete,
                 FindToken(record.subject) + ": " + Describe(record));
        // Files of a record nobody waits for any more are part of its unfinished completion.
        for (const FileEntry& file : record.files)
          if (pending && !po_.stored.count(file.number))
            r_.Add("a waiting letter lost a stored file", Weight::kLost,
                   FindToken(record.subject) + ": m" + file.number + ".fil of " + Describe(record));
      } else if (record.kind == 13 || record.kind == 14) {
        if (pending)
          r_.Add("a record was completed while a recipient still waits", Weight::kLost,
                 FindToken(record.subject) + ": " + Describe(record));
      } else {
        r_.Add("a record of MAIL.BOX has an unknown kind", Weight::kOther, Describe(record));
      }
    }
  }

  // Every file in MAILFIL must be named by a record that still waits (kind 11). A number named by
  // several records is judged by the first in file order, because emplace keeps it.
  void CheckStoredFiles() {
    std::map<std::string, const CentralRecord*> named;
    for (const CentralRecord& record : po_.central.records)
      for (const FileEntry& file : record.files) named.emplace(file.number, &record);
    // A send killed between copying its files and writing its record leaves them behind
    // only until the next send of its workstation.
    for (const std::string& number : po_.stored) {
      auto it = named.find(number);
      if (it == named.end()) {
        r_.Add("a stored file that no record names", Weight::kStranded, "m" + number + ".fil");
      } else if (it->second->kind != 11) {
        r_.Add("a stored file of a completed letter stays", Weight::kStranded,
               "m" + number + ".fil of " + FindToken(it->second->subject) + ", " + Describe(*it->second));
      }
    }
  }

  // Cut actions are only counted. Failed ones are counted and are reported outside outages.
  // Successful ones are checked for their files (receives only) and for the marks they should have
  // left. successes counts receives and deletes of one letter by one workstation together, so a
  // receive followed by a delete of that letter is also a duplicate.
  void CheckActions() {
    std::map<std::pair<std::string, std::string>, size_t> successes;
    for (const BoxAction& action : journal_.actions) {
      const bool receive = action.op == "receive";
      const std::string what = action.op + " of " + action.token + " by " + action.workstation + " (entry " +
                               std::to_string(action.entry) + ")";
      if (!action.status) {
        ++r_.figures.actions_cut;
        if (!receive) ++r_.figures.deletes_cut;
        continue;
      }
      if (*action.status != 0) {
        ++(receive ? r_.figures.receives_failed : r_.figures.deletes_failed);
        if (!options_.outages)
          r_.Add(receive ? "ulmex receive failed" : "ulmex delete failed", Weight::kOther,
               what + ": " + ExitText(*action.status) + ": " + action.error);
        continue;
      }
      ++(receive ? r_.figures.receives_done : r_.figures.deletes_done);
      ++successes[{action.token, action.workstation}];
      if (receive) CheckReceivedFiles(action, what);
      CheckMarked(action, what);
    }
    for (const auto& [key, count] : successes)
      if (count > 1)
        r_.Add("a letter was received or deleted more than once by one recipient", Weight::kDuplicated,
               key.first + " by " + key.second + ": " + std::to_string(count) + " times", count - 1);
  }

  // Compares the content hashes the receive reported with those of the files sent under the token.
  // It also checks that each reported path still holds its hash and that names fitting 8 and 3
  // survive. A hash of "missing" is the journal's mark for a file that was not found; it is kept
  // out of got, so it also shows in the mismatch below.
  void CheckReceivedFiles(const BoxAction& action, const std::string& what) {
    auto sent = sends_.find(action.token);
    if (sent == sends_.end()) return;
    std::multiset<std::string> expected, got;
    for (const SentFile& file : sent->second->files) expected.insert(file.hash);
    for (const ReceivedFile& file : action.files) {
      if (file.hash == "missing")
        r_.Add("ulmex receive said done but a file is not where it said", Weight::kLost,
               what + ": " + file.name + " " + file.path);
      else
        got.insert(file.hash);
    }
    for (const ReceivedFile& file : action.files) {
      if (file.hash == "missing") continue;
      // received_paths_ lasts across all actions, so two receives that hand out one path are
      // caught even for different letters. The second such file is reported and not rehashed.
      if (!received_paths_.insert(file.path).second)
        r_.Add("two received files were given one name", Weight::kLost, what + ": " + file.path);
      else if (ContentHash(ReadBytes(file.path)) != file.hash)
        r_.Add("a received file was overwritten or removed later", Weight::kLost,
               what + ": " + file.name + " " + file.path);
    }
    // A name that fits the post office's 8 and 3 characters comes back as it went.
    for (const SentFile& file : sent->second->files) {
      // Every received file with the same content must carry the sent short name; both sides pass
      // through ShortName before comparing.
      const std::string sent_name = ShortName(file.host_name);
      if (sent_name.empty()) continue;
      for (const ReceivedFile& got_file : action.files)
        if (got_file.hash == file.hash && ShortName(got_file.name) != sent_name)
          r_.Add("a received file does not carry the name it was sent under", Weight::kOther,
                 what + ": " + file.host_name + " came as " + got_file.name);
    }
    // set_difference on sorted multisets keeps multiplicity: if two files with hash h are sent and
    // one arrives, one h is left in missing. The finding counts at least 1, even when the only
    // difference is extra files received.
    if (got != expected) {
      std::multiset<std::string> missing;
      std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                          std::inserter(missing, missing.end()));
      std::string names;
      for (const SentFile& file : sent->second->files)
        if (missing.count(file.hash)) names += " " + file.host_name;
      r_.Add("received files differ from the files sent", Weight::kLost,
             what + ": " + std::to_string(action.files.size()) + " files for " + std::to_string(expected.size()) +
                 (names.empty() ? "" : "; not received intact:" + names),
             std::max<size_t>(missing.size(), 1));
    }
  }

  // After a successful receive (delete) the box entry says 7 (6), and so does the
  // recipient's entry of the record.
  void CheckMarked(const BoxAction& action, const std::string& what) {
    // The action's entry offset is read in the box named after the workstation. If it names no
    // entry, or points at no record, or at a record of another letter, the box no longer matches
    // the listing the action worked from, and nothing else is checked.
    const uint8_t state = action.op == "receive" ? kStateReceived : kStateDeleted;
    const BoxEntry* entry = po_.EntryAtOffset(action.workstation, action.entry);
    const CentralRecord* record = entry ? po_.central.At(entry->position) : nullptr;
    if (record == nullptr || FindToken(record->subject) != action.token) {
      r_.Add("a listed entry is not the letter the listing showed", Weight::kOther, what);
      return;
    }
    if (entry->status != state)
      r_.Add("the box entry is not marked after a successful " + action.op, Weight::kOther,
             what + ": status " + std::to_string(entry->status));
    // Only the recipient entry for this workstation on this node is judged.
    for (const RecipientEntry& to : record->recipients)
      if (to.name == action.workstation && to.host == StressWorld::kNode && to.state != state)
        r_.Add("the recipient entry is not marked after a successful " + action.op, Weight::kOther,
               what + ": state " + std::to_string(to.state));
  }

  // Letters gone from a recipient's box (status 6 or 7, or the entry deleted) without a
  // successful receive or delete: only a killed receive may explain it, and then the
  // workstation still holds the letter (local box or receive directory).
  void CheckTakenLetters() {
    // One letter and workstation pair can fall into several sets when it was acted on more than
    // once. A success in any of them clears every entry of that letter in the box below; received
    // holds only successful receives.
    std::set<std::pair<std::string, std::string>> succeeded, received, cut, failed;
    for (const BoxAction& action : journal_.actions) {
      const auto key = std::make_pair(action.token, action.workstation);
      if (!action.status)
        cut.insert(key);
      else if (*action.status == 0)
        succeeded.insert(key);
      else
        failed.insert(key);
      if (action.status == 0 && action.op == "receive") received.insert(key);
    }
    for (const StressWorkstation& ws : world_.workstations()) {
      // After a successful receive, every local copy is one too many. Without one, a single copy
      // is allowed, so a token held twice without a receive counts 1.
      const std::multiset<std::string> local = LocalLetters(ws);
      // A receive that went through has taken the letter out of the local box as well;
      // a copy left there (say by an earlier receive that was cut) would come a second time.
      for (const std::string& token : std::set<std::string>(local.begin(), local.end()))
        if (received.count({token, ws.box_name}) || local.count(token) > 1)
          r_.Add("a letter received waits in the local box as well", Weight::kDuplicated,
                 token + " in the local box of " + ws.box_name + " (" + std::to_string(local.count(token)) + " times)",
                 local.count(token) - (received.count({token, ws.box_name}) ? 0 : 1));
      // held starts as the letters in the local box. The receive directory is read lazily, at most
      // once per workstation, and only when a cut action, or one that failed during outages, must
      // be explained.
      std::set<std::string> held(local.begin(), local.end());
      bool held_read = false;
      for (const BoxEntry& entry : po_.boxes.at(ws.box_name).entries) {
        // Only incoming entries are judged. A live entry with status 2 is taken as still waiting,
        // and every other incoming entry (any other status, or a deleted marker) as gone from the
        // box.
        if (entry.kind != kIncoming || (entry.live() && entry.status == 2)) continue;
        const CentralRecord* record = po_.central.At(entry.position);
        if (record == nullptr) continue;
        const std::string token = FindToken(record->subject);
        const auto key = std::make_pair(token, ws.box_name);
        // A successful receive or delete of this letter by this workstation explains every entry
        // of it.
        if (succeeded.count(key)) continue;
        const std::string what = token + " in " + ws.box_name + ".BOX at " + std::to_string(entry.offset) +
                                 " (status " + std::to_string(entry.status) + ")";
        // A program that failed while the server was out of reach may have done its work all
        // the same (its answer lost): it is judged as a cut one.
        if (cut.count(key) || (options_.outages && failed.count(key))) {
          if (!held_read) {
            for (const std::string& t : LeftInReceiveDirectory(ws)) held.insert(t);
            held_read = true;
          }
          // A letter marked deleted by a killed delete needs no copy. Any other letter must be
          // found in the local box or the receive directory.
          if (entry.status == kStateDeleted || held.count(token)) continue;
          r_.Add("a killed receive took a letter that the workstation does not hold", Weight::kLost, what);
        } else if (failed.count(key)) {
          r_.Add("a failed receive or delete took the letter from the box", Weight::kLost, what);
        } else {
          r_.Add("a letter left a box without any receive or delete", Weight::kLost, what);
        }
      }
    }
  }

  // A box entry received or deleted (status 7 or 6) whose recipient entry in MAIL.BOX is not:
  // a mark cut off and never finished leaves its record waiting for ever.
  void CheckMarksFinished() {
    // Only live incoming entries marked received or deleted are judged, and entries whose position
    // names no record are left to CheckBoxes. The recipient entry may be received while the box
    // entry says deleted, or the other way round; only a state that is neither is reported.
    for (const StressWorkstation& ws : world_.workstations()) {
      for (const BoxEntry& entry : po_.boxes.at(ws.box_name).entries) {
        if (!entry.live() || entry.kind != kIncoming ||
            (entry.status != kStateReceived && entry.status != kStateDeleted))
          continue;
        const CentralRecord* record = po_.central.At(entry.position);
        if (record == nullptr) continue;
        for (const RecipientEntry& to : record->recipients)
          if (to.name == ws.box_name && to.host == StressWorld::kNode && to.state != kStateReceived &&
              to.state != kStateDeleted)
            r_.Add("a box entry is marked but its recipient entry in MAIL.BOX is not", Weight::kPendingComplete,
                   FindToken(record->subject) + " in " + ws.box_name + ".BOX at " + std::to_string(entry.offset) +
                       ": status " + std::to_string(entry.status) + ", state " + std::to_string(to.state));
      }
    }
  }

  // The post office and the local mail folders hold plain files and directories: nothing the
  // workstations did may leave a symbolic link there (no program makes one, nor writes through one).
  void CheckPlainFiles() {
    // Walks the post office and each local mail folder. An error ends the walk of that folder
    // without a finding.
    std::vector<fs::path> dirs = {world_.post_office()};
    for (const StressWorkstation& ws : world_.workstations()) dirs.push_back(ws.local_mail);
    for (const fs::path& dir : dirs) {
      std::error_code error;
      for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->is_symlink(error))
          r_.Add("a symbolic link lies in the post office or a local mail folder", Weight::kOther,
                 it->path().string() + " -> " + fs::read_symlink(it->path(), error).string());
    }
  }

  // options_.listed maps a user to the tokens its list showed. waiting counts live incoming
  // entries of that user's box whose status is not deleted, received or 13. The two multisets are
  // compared per token both ways, so 2 waiting against 1 listed counts one letter unlisted. Users
  // without a box read here are skipped.
  void CheckListings() {
    for (const auto& [user, shown] : options_.listed) {
      std::multiset<std::string> waiting, listed(shown.begin(), shown.end());
      auto box = po_.boxes.find(user);
      if (box == po_.boxes.end()) continue;
      for (const BoxEntry& entry : box->second.entries)
        if (entry.live() && entry.kind == kIncoming && entry.status != kStateDeleted &&
            entry.status != kStateReceived && entry.status != 13)
          if (const CentralRecord* record = po_.central.At(entry.position)) waiting.insert(FindToken(record->subject));
      for (const std::string& token : std::set<std::string>(waiting.begin(), waiting.end()))
        if (listed.count(token) < waiting.count(token))
          r_.Add("a letter waiting in a box is not listed for its recipient", Weight::kLost, token + " for " + user,
                 waiting.count(token) - listed.count(token));
      for (const std::string& token : std::set<std::string>(listed.begin(), listed.end()))
        if (listed.count(token) > waiting.count(token))
          r_.Add("ulmex list shows a letter that does not wait in the box", Weight::kOther, token + " for " + user,
                 listed.count(token) - waiting.count(token));
    }
  }

  // Parsing without exceptions gives a discarded value on bad JSON, reported with its first 200
  // characters. A damaged record, or a damaged entry whose detail mentions a partial entry, is
  // excused up to the kill count. That counter is local rather than torn_, so the checker's
  // problems get an allowance of their own.
  void JudgeCheck() {
    const nlohmann::json check = nlohmann::json::parse(options_.check_json, nullptr, false);
    if (check.is_discarded() || !check.contains("problems")) {
      r_.Add("ulmex-po check printed no report", Weight::kOther, options_.check_json.substr(0, 200));
      return;
    }
    size_t torn = 0;
    for (const auto& problem : check["problems"]) {
      // value() falls back to "" when a problem lacks the field.
      const std::string kind = problem.value("kind", ""), file = problem.value("file", ""),
                        detail = problem.value("detail", "");
      bool explained = false;
      if (options_.kills) {
        if (kind == "damaged-record" || (kind == "damaged-entry" && detail.find("partial entry") != std::string::npos))
          explained = ++torn <= options_.kill_count;
      }
      ++r_.figures.check_problems;
      if (explained)
        ++r_.figures.check_explained;
      else
        r_.Add("ulmex-po check reports " + kind, Weight::kOther, file + ": " + detail);
    }
  }

  const StressWorld& world_;
  const Journal& journal_;
  // The references must outlive the Auditor; Audit keeps their arguments alive across its single
  // Run.
  const AuditOptions& options_;
  // Read once in the constructor and never changed, so all checks judge the same state.
  const PostOffice po_;
  std::map<std::string, const SendAction*> sends_;
  std::set<std::string> received_paths_;
  // Damaged stretches seen so far by TornByAKill; it grows only when kills were staged.
  size_t torn_ = 0;
  AuditReport r_;
};

}  // namespace

// Findings are keyed by their check text, so calls with one text merge. Their counts add up, the
// weight becomes the one passed last, and only the first kExamples examples are kept. Each call
// also adds its count to the figure of the weight given in that call.
void AuditReport::Add(const std::string& check, Weight weight, const std::string& example, size_t count) {
  Finding& finding = findings[check];
  finding.weight = weight;
  finding.count += count;
  if (finding.examples.size() < kExamples) finding.examples.push_back(example);
  switch (weight) {
    case Weight::kLost:
      figures.lost += count;
      break;
    case Weight::kDuplicated:
      figures.duplicated += count;
      break;
    case Weight::kStranded:
      figures.stranded += count;
      break;
    case Weight::kPendingComplete:
      figures.pending_complete += count;
      break;
    case Weight::kOther:
      figures.other += count;
      break;
  }
}

// Two lines: counts of what ran, then the totals per weight; the second line has no trailing
// newline.
std::string AuditReport::FiguresText() const {
  const Figures& f = figures;
  std::ostringstream text;
  text << "letters sent " << f.sends_done << " (failed " << f.sends_failed << ", cut by kills " << f.sends_cut
       << "); records in MAIL.BOX " << f.records << " (waiting " << f.records_pending << "); stored files packed "
       << f.packed_files << ", plain " << f.plain_files << "; received " << f.receives_done << " (failed "
       << f.receives_failed << "); deleted " << f.deletes_done << " (failed " << f.deletes_failed
       << "); receives/deletes cut " << f.actions_cut << " (deletes " << f.deletes_cut << "); lists failed " << f.lists_failed << "; kills " << f.kills
       << " (workstation starts " << f.incarnations << "); ulmex-po check problems " << f.check_problems
       << " (explained by kills " << f.check_explained << ")\n"
       << "LOST " << f.lost << ", DUPLICATED " << f.duplicated << ", STRANDED stored files " << f.stranded
       << ", records waiting though complete " << f.pending_complete << ", other faults " << f.other;
  return text.str();
}

// One line per finding with its count and check text, each followed by its kept examples indented
// further.
std::string AuditReport::FindingsText() const {
  std::ostringstream text;
  for (const auto& [check, finding] : findings) {
    text << "  " << finding.count << " x " << check << "\n";
    for (const std::string& example : finding.examples) text << "      e.g. " << example << "\n";
  }
  return text.str();
}

// Each call builds a fresh Auditor, which reads the post office again; one Auditor can give only
// one report, since Run moves it out.
AuditReport Audit(const StressWorld& world, const Journal& journal, const AuditOptions& options) {
  return Auditor(world, journal, options).Run();
}

}  // namespace stress

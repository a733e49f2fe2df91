#include "tools/po/post_office_check.h"

#include <cctype>
#include <set>

#include "tools/po/dos_file_access.h"
#include "tools/po/file_window.h"
#include "tools/po/registry_table.h"
#include "formats/box_entry_codec.h"
#include "formats/central_record_codec.h"
#include "formats/envelope_states.h"
#include "formats/field_reader.h"
#include "ulmex/ulmex.h"

namespace po {
namespace {

using envelopes::BufferReader;
using envelopes::MailBox;
using envelopes::RecordRead;

constexpr size_t kFirstTry = 64 * 1024;
constexpr size_t kBoxChunkEntries = 8192;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Decodes the record at `at`, reading more of the file while the record runs on past what
// was read; `length` gets the bytes it takes.
RecordRead DecodeAt(FileWindow& file, int64_t at, MailBox& record, size_t& length) {
  for (size_t want = kFirstTry;; want *= 2) {
    const std::string_view bytes = file.At(at, want);
    BufferReader in(bytes.data(), bytes.size());
    const RecordRead read = envelopes::DecodeCentralRecord(in, record);
    length = in.Offset();
    if (read != RecordRead::kCut || at + static_cast<int64_t>(bytes.size()) >= file.size()) return read;
  }
}

// Whether a sound record that knows its own position starts at `at`. The fixed length bytes
// of its header are looked at first, so that a scan over damaged bytes stays quick.
bool RecordStartsAt(FileWindow& file, int64_t at, MailBox& record) {
  const std::string_view head = file.At(at, envelopes::kCentralRecordFixedSize);
  if (head.size() < envelopes::kCentralRecordFixedSize || head[0] != 6 || head[2] != 6 || head[9] != 7 || head[17] != 3)
    return false;
  size_t length = 0;
  return DecodeAt(file, at, record, length) == RecordRead::kSound && record.position == at;
}

// The statuses an entry of this kind can have in a box of the post office; false for a kind
// that has no place there.
bool KnownKindAndStatus(const envelopes::UserBox& entry, std::string& fault) {
  if (entry.kind == envelopes::kEntryIncoming) {
    if (entry.status >= EML_STATUS_DELIVERED && entry.status <= EML_STATUS_RECEIVED) return true;
    fault = "the incoming entry has the unknown status " + std::to_string(entry.status);
    return false;
  }
  if (entry.kind == envelopes::kEntrySentItem) {
    if (entry.status >= envelopes::kSentItemStatusFirst && entry.status <= EML_STATUS_CLOSED) return true;
    fault = "the sent-item entry has the unknown status " + std::to_string(entry.status);
    return false;
  }
  fault = "the entry has the record kind " + std::to_string(entry.kind) + ", which no box of the post office holds";
  return false;
}

// MAIL.BOX from its start, one record at a time. Past a damaged record the walk picks up
// again at the next record that holds its own position, so one bad record hides no others.
// The stored files that waiting records name are checked against `present` as they come.
void WalkMailBox(FileWindow& file, const std::set<std::string>& present, std::set<std::string>& named,
                 CheckReport& report) {
  MailBox record;
  int64_t at = 0;
  while (at < file.size()) {
    size_t length = 0;
    const RecordRead read = DecodeAt(file, at, record, length);
    std::string fault;
    if (read == RecordRead::kDamaged) fault = "fails its checks (marker, lengths or counts)";
    if (read == RecordRead::kCut) fault = "is cut short by the end of the file";
    if (fault.empty() && record.position != at)
      fault = "holds the position " + std::to_string(record.position) + " instead of its own";
    if (fault.empty()) {
      ++report.records;
      if (record.kind == envelopes::kRecordWritten)
        for (const envelopes::FileItem& item : record.files) {
          const std::string stored = "M" + std::string(item.number, envelopes::kFileNumberLength) + ".FIL";
          named.insert(stored);
          if (!present.count(stored))
            report.problems.push_back(
                {"missing-file", "MAIL.BOX", at, "the record names the stored file " + stored + ", which is missing"});
        }
      at += static_cast<int64_t>(length);
      continue;
    }
    int64_t next = at + 1;
    MailBox probe;
    while (next < file.size() && !RecordStartsAt(file, next, probe)) ++next;
    report.problems.push_back({"damaged-record", "MAIL.BOX", at,
                               "the record " + fault + "; bytes " + std::to_string(at) + " to " +
                                   std::to_string(next - 1) + " cannot be read"});
    at = next;
  }
}

void CheckBox(const std::string& name, const std::string& dos_path, FileWindow& records, CheckReport& report) {
  FileWindow box(dos_path);
  const int64_t whole = box.size() / static_cast<int64_t>(envelopes::kBoxEntrySize) *
                        static_cast<int64_t>(envelopes::kBoxEntrySize);
  MailBox record;
  for (int64_t at = 0; at < whole; at += static_cast<int64_t>(envelopes::kBoxEntrySize)) {
    const std::string_view bytes = box.At(at, envelopes::kBoxEntrySize * kBoxChunkEntries);
    BufferReader in(bytes.data(), envelopes::kBoxEntrySize);
    envelopes::UserBox entry;
    envelopes::DecodeBoxEntry(in, entry);
    ++report.entries;
    if (entry.marker == envelopes::kEntryDeleted) continue;
    if (entry.marker != envelopes::kEntryLive) {
      report.problems.push_back({"damaged-entry", name, at, "the entry's marker is " + std::to_string(entry.marker)});
      continue;
    }
    std::string fault;
    if (!KnownKindAndStatus(entry, fault)) {
      report.problems.push_back({"unknown-entry", name, at, fault});
      continue;
    }
    if (entry.position < 0 || !RecordStartsAt(records, entry.position, record)) {
      report.problems.push_back({"dangling-entry", name, at,
                                 "the entry points at " + std::to_string(entry.position) +
                                     ", where no whole record of MAIL.BOX begins"});
    } else if (entry.kind != envelopes::kEntrySentItem && record.stamp != entry.stamp) {
      // A receipt among the sent items is stamped with the time of its event, not the record's.
      report.problems.push_back({"dangling-entry", name, at,
                                 "the entry's stamp differs from the record's at " + std::to_string(entry.position)});
    }
  }
  if (whole != box.size())
    report.problems.push_back({"damaged-entry", name, whole,
                               "the box ends in a partial entry of " + std::to_string(box.size() - whole) + " bytes"});
}

// Every log-on reads the user registry: one the workstations cannot read lets nobody in.
void CheckRegistry(const PostOfficePaths& paths, CheckReport& report) {
  try {
    const RegistryTable table(paths.freg_dbf(), RegistryTable::Access::kRead);
  } catch (const ToolError& error) {
    report.problems.push_back(
        {"unreadable-registry", "freg.dbf", -1, std::string(error.what()) + "; every log-on fails until it is mended"});
  }
}

}  // namespace

CheckReport CheckPostOffice(const PostOfficePaths& paths) {
  CheckReport report;
  CheckRegistry(paths, report);

  std::set<std::string> present;  // upper-case names of the stored files
  const std::vector<std::string> stored = ListDosFiles(paths.stored_files(), "m*.fil");
  for (const std::string& file : stored) present.insert(Upper(file));
  report.stored_files = stored.size();

  FileWindow records(paths.mail_box());
  std::set<std::string> named;
  WalkMailBox(records, present, named, report);

  for (const std::string& file : ListDosFiles(paths.mail_dir, "*.BOX")) {
    if (Upper(file) == "MAIL.BOX") continue;
    ++report.boxes;
    CheckBox(file, DosJoin(paths.mail_dir, file), records, report);
  }

  for (const std::string& file : stored)
    if (!named.count(Upper(file)))
      report.problems.push_back({"orphan-file", "MAILFIL\\" + file, -1, "no waiting record of MAIL.BOX names this stored file"});
  return report;
}

}  // namespace po

#include "tools/po/post_office_check.h"

#include <cctype>
#include <map>
#include <set>

#include "tools/po/dos_file_access.h"
#include "ulmex/envelopes/box_entry_codec.h"
#include "ulmex/envelopes/central_record_codec.h"
#include "ulmex/envelopes/field_reader.h"

namespace po {
namespace {

using envelopes::BufferReader;
using envelopes::MailBox;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Whether a sound record that knows its own position starts at `at`.
bool RecordStartsAt(const std::string& bytes, size_t at) {
  if (at + envelopes::kCentralRecordFixedSize > bytes.size()) return false;
  BufferReader in(bytes.data() + at, bytes.size() - at);
  MailBox record;
  return envelopes::DecodeCentralRecord(in, record) == envelopes::RecordRead::kSound &&
         record.position == static_cast<int64_t>(at);
}

// Records of MAIL.BOX by position. Past a damaged record the walk picks up again at the
// next record that holds its own position, so one bad record hides no others.
std::map<int64_t, MailBox> WalkMailBox(const std::string& bytes, CheckReport& report) {
  std::map<int64_t, MailBox> records;
  size_t at = 0;
  while (at < bytes.size()) {
    BufferReader in(bytes.data() + at, bytes.size() - at);
    MailBox record;
    const envelopes::RecordRead read = envelopes::DecodeCentralRecord(in, record);
    std::string fault;
    if (read == envelopes::RecordRead::kDamaged) fault = "fails its checks (marker, lengths or counts)";
    if (read == envelopes::RecordRead::kCut) fault = "is cut short by the end of the file";
    if (fault.empty() && record.position != static_cast<int64_t>(at))
      fault = "holds the position " + std::to_string(record.position) + " instead of its own";
    if (fault.empty()) {
      records.emplace(static_cast<int64_t>(at), std::move(record));
      at += in.Offset();
      continue;
    }
    size_t next = at + 1;
    while (next < bytes.size() && !RecordStartsAt(bytes, next)) ++next;
    report.problems.push_back({"damaged-record", "MAIL.BOX", static_cast<int64_t>(at),
                               "the record " + fault + "; bytes " + std::to_string(at) + " to " +
                                   std::to_string(next - 1) + " cannot be read"});
    at = next;
  }
  report.records = records.size();
  return records;
}

void CheckBox(const std::string& name, const std::string& bytes, const std::map<int64_t, MailBox>& records,
              CheckReport& report) {
  const size_t whole = bytes.size() / envelopes::kBoxEntrySize * envelopes::kBoxEntrySize;
  for (size_t at = 0; at < whole; at += envelopes::kBoxEntrySize) {
    BufferReader in(bytes.data() + at, envelopes::kBoxEntrySize);
    envelopes::UserBox entry;
    envelopes::DecodeBoxEntry(in, entry);
    ++report.entries;
    const auto offset = static_cast<int64_t>(at);
    if (entry.marker == envelopes::kEntryDeleted) continue;
    if (entry.marker != envelopes::kEntryLive) {
      report.problems.push_back({"damaged-entry", name, offset, "the entry's marker is " + std::to_string(entry.marker)});
      continue;
    }
    auto record = records.find(entry.position);
    if (record == records.end()) {
      report.problems.push_back({"dangling-entry", name, offset,
                                 "the entry points at " + std::to_string(entry.position) +
                                     ", where no whole record of MAIL.BOX begins"});
    } else if (entry.kind != envelopes::kEntrySentItem && record->second.stamp != entry.stamp) {
      // A receipt among the sent items is stamped with the time of its event, not the record's.
      report.problems.push_back({"dangling-entry", name, offset,
                                 "the entry's stamp differs from the record's at " + std::to_string(entry.position)});
    }
  }
  if (whole != bytes.size())
    report.problems.push_back({"damaged-entry", name, static_cast<int64_t>(whole),
                               "the box ends in a partial entry of " + std::to_string(bytes.size() - whole) + " bytes"});
}

}  // namespace

CheckReport CheckPostOffice(const PostOfficePaths& paths) {
  CheckReport report;
  const std::map<int64_t, MailBox> records = WalkMailBox(ReadDosFile(paths.mail_box()), report);

  for (const std::string& file : ListDosFiles(paths.mail_dir, "*.BOX")) {
    if (Upper(file) == "MAIL.BOX") continue;
    ++report.boxes;
    CheckBox(file, ReadDosFile(DosJoin(paths.mail_dir, file)), records, report);
  }

  // Stored files named by records whose recipients are not all done.
  std::map<std::string, int64_t> named;  // upper-case file name -> record position
  for (const auto& [position, record] : records) {
    if (record.kind != envelopes::kRecordWritten) continue;
    for (const envelopes::FileItem& item : record.files)
      named.emplace("M" + std::string(item.number, envelopes::kFileNumberLength) + ".FIL", position);
  }
  std::set<std::string> present;
  for (const std::string& file : ListDosFiles(paths.stored_files(), "m*.fil")) {
    ++report.stored_files;
    present.insert(Upper(file));
    if (!named.count(Upper(file)))
      report.problems.push_back({"orphan-file", "MAILFIL\\" + file, -1, "no waiting record of MAIL.BOX names this stored file"});
  }
  for (const auto& [file, position] : named)
    if (!present.count(file))
      report.problems.push_back({"missing-file", "MAIL.BOX", position, "the record names the stored file " + file + ", which is missing"});
  return report;
}

}  // namespace po

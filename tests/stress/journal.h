// What one workstation process did, in its own file: each line is written with one
// append before (and after) the tool runs, so a process killed at any moment leaves every
// finished line behind, and an operation begun but not finished shows as such.
//
// Lines (fields separated by tabs):
//   start   WS INCARNATION
//   send    TOKEN TO,TO,...  FILE|SIZE|HASH ...      before ulmex send
//   sent    TOKEN STATUS ERROR                       after it
//   try     receive|delete TOKEN ENTRY               before ulmex receive / delete
//   done    receive|delete TOKEN STATUS ERROR [NAME|SIZE|HASH|PATH ...]
//   list    STATUS COUNT ERROR
//   fault   COMMAND REPORT                           a sanitizer's report on stderr
//   killed  send|receive|delete TOKEN                the workstation killed its ulmex midway
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stress {

std::string ContentHash(const std::string& bytes);  // FNV-1a, 16 hex digits

struct SentFile {
  std::string host_name;  // the file's name on the sender's machine
  uint64_t size = 0;
  std::string hash;
};

struct ReceivedFile {
  std::string name;  // as ulmex receive printed it
  std::string path;
  uint64_t size = 0;
  std::string hash;  // "missing" when the printed path held no file
};

struct SendAction {
  std::string token, workstation;  // workstation: the NAME of its user's NAME.BOX
  std::vector<std::string> to;     // NAME.NODE as given
  std::vector<SentFile> files;
  std::optional<int> status;  // none: the process was killed before it ended
  std::string error;
};

struct BoxAction {
  std::string op;  // "receive" or "delete"
  std::string token, workstation;
  int64_t entry = -1;
  std::optional<int> status;
  std::string error;
  std::vector<ReceivedFile> files;
};

class JournalWriter {
 public:
  explicit JournalWriter(const std::filesystem::path& path);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;
  void Line(const std::vector<std::string>& fields);

 private:
  int fd_ = -1;
};

struct Journal {
  std::vector<SendAction> sends;
  std::vector<BoxAction> actions;
  std::map<std::string, int> list_status;  // "WS exit STATUS" -> count
  std::vector<std::string> list_errors;
  int incarnations = 0;
  size_t programs_killed = 0;           // "killed" lines
  std::vector<std::string> faults;      // "WS COMMAND: report"
  std::vector<std::string> unreadable;  // lines that are none of the above
};

// Adds the journal of one workstation; a last line without its line feed is ignored.
void ReadJournal(const std::filesystem::path& path, const std::string& workstation, Journal& journal);

// Tabs and line feeds in a free text (an error message) become blanks.
std::string OneField(std::string text);

}  // namespace stress

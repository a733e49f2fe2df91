/*
 * Keeps the per-workstation journal. JournalWriter appends one tab-separated line per write to a
 * file opened for appending, and ReadJournal splits that file back into lines and fields and hands
 * each line to a JournalReader. The reader pairs every send with its sent and every try with its
 * done, using the token or the operation and token, and fills the shared Journal. A line it cannot
 * parse or pair is stored as unreadable instead of stopping the read. ContentHash and OneField
 * prepare field values on the writing side.
 */
#include "journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "mailbox_files.h"

namespace stress {
namespace {

// Empty fields are kept: "a||b" gives "a", "", "b", and text without the separator gives one part.
// Every line therefore yields at least one field.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t to = text.find(separator, from);
    parts.push_back(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
    if (to == std::string::npos) return parts;
    from = to + 1;
  }
}

}  // namespace

std::string ContentHash(const std::string& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[17];
  // Zero-padded to 16 lowercase hex digits; the 17th byte holds the terminator.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string OneField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  // Limited to the first 500 bytes.
  return text.substr(0, 500);
}

JournalWriter::JournalWriter(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {
  if (fd_ < 0) throw std::runtime_error("cannot open the journal " + path.string());
}

JournalWriter::~JournalWriter() { ::close(fd_); }

void JournalWriter::Line(const std::vector<std::string>& fields) {
  std::string line;
  // Fields are joined with tabs and never escaped, so free text must pass through OneField before
  // it gets here.
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
  line += '\n';
  // One write: a kill leaves the line whole or not at all.
  if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("cannot write the journal");
}

namespace {

// Pairs each ending line with the line that began the operation.
class JournalReader {
 public:
  JournalReader(const std::string& workstation, Journal& journal) : workstation_(workstation), journal_(journal) {}

  // Each kind needs a minimum number of fields. A sent or done line with no open send or try falls
  // through to the final branch and throws, as does a failed stoi or stoull; ReadJournal then
  // records the line as unreadable.
  void Line(const std::vector<std::string>& f) {
    const std::string& kind = f[0];
    if (kind == "start") {
      ++journal_.incarnations;
    } else if (kind == "send" && f.size() >= 3) {
      SendAction send{
          .token = f[1], .workstation = workstation_, .to = Split(f[2], ','), .files = {}, .status = {}, .error = {}};
      for (size_t i = 3; i < f.size(); ++i) {
        const auto parts = Split(f[i], '|');
        if (parts.size() != 3) throw std::invalid_argument("not a file");
        // A conversion that throws does so before the push_back, so a bad send line adds nothing.
        send.files.push_back({parts[0], std::stoull(parts[1]), parts[2]});
      }
      // A later send with the same token takes the key over; the earlier send stays in the list
      // without a status.
      open_sends_[send.token] = journal_.sends.size();
      journal_.sends.push_back(std::move(send));
    } else if (kind == "sent" && f.size() >= 3 && open_sends_.count(f[1])) {
      // The send stays open after this, so a second sent line for the same token overwrites the
      // status.
      SendAction& send = journal_.sends[open_sends_[f[1]]];
      send.status = std::stoi(f[2]);
      send.error = f.size() > 3 ? f[3] : "";
    } else if (kind == "try" && f.size() >= 4) {
      // A repeated try of the same operation and token takes the key, so the next done closes only
      // the latest try; the earlier one keeps no status.
      open_actions_[f[1] + " " + f[2]] = journal_.actions.size();
      journal_.actions.push_back({.op = f[1],
                                  .token = f[2],
                                  .workstation = workstation_,
                                  .entry = std::stoll(f[3]),
                                  .status = {},
                                  .error = {},
                                  .files = {}});
    } else if (kind == "done" && f.size() >= 4 && open_actions_.count(f[1] + " " + f[2])) {
      BoxAction& action = journal_.actions[open_actions_[f[1] + " " + f[2]]];
      open_actions_.erase(f[1] + " " + f[2]);
      action.status = std::stoi(f[3]);
      action.error = f.size() > 4 ? f[4] : "";
      for (size_t i = 5; i < f.size(); ++i) {
        const auto parts = Split(f[i], '|');
        if (parts.size() != 4) throw std::invalid_argument("not a file");
        // The field order NAME|SIZE|HASH|PATH is stored as name, path, size, hash.
        action.files.push_back({parts[0], parts[3], std::stoull(parts[1]), parts[2]});
      }
    } else if (kind == "list" && f.size() >= 3) {
      ++journal_.list_status[workstation_ + " exit " + f[1]];
      // The error text is kept only when the exit status is nonzero and the line has an error
      // field.
      if (f[1] != "0" && f.size() > 3) journal_.list_errors.push_back(workstation_ + ": " + f[3]);
    } else if (kind == "killed" && f.size() >= 3) {
      // Left open, as if the workstation itself had been killed.
      ++journal_.programs_killed;
      open_sends_.erase(f[2]);
      // A killed send and a killed action are both closed by their token; the status stays empty,
      // and any sent or done line for them that comes later becomes unreadable.
      open_actions_.erase(f[1] + " " + f[2]);
    } else if (kind == "fault" && f.size() >= 3) {
      journal_.faults.push_back(workstation_ + " " + f[1] + ": " + f[2]);
    } else {
      throw std::invalid_argument("not a journal line");
    }
  }

 private:
  // A reference to the caller's string, which outlives the reader because the reader lives only
  // inside ReadJournal.
  const std::string& workstation_;
  Journal& journal_;
  std::map<std::string, size_t> open_sends_;    // token -> index in sends
  std::map<std::string, size_t> open_actions_;  // op and token -> index in actions
};

}  // namespace

void ReadJournal(const std::filesystem::path& path, const std::string& workstation, Journal& journal) {
  const std::string bytes = ReadBytes(path);
  // A new reader for each file, so an ending line can only close an operation begun in the same
  // workstation's journal.
  JournalReader reader(workstation, journal);
  size_t from = 0;
  for (size_t end; (end = bytes.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = bytes.substr(from, end - from);
    try {
      reader.Line(Split(line, '\t'));
    } catch (const std::exception&) {
      // Keeps at most 200 bytes of the line, tagged with the workstation.
      journal.unreadable.push_back(workstation + ": " + line.substr(0, 200));
    }
  }
}

}  // namespace stress

/*
 * Keeps the gateway spool as one subdirectory per letter under directory_, each holding
 * message.eml and a line-based state file. Add builds an entry in "KEY.new", fsyncs the message
 * and state, renames it to KEY and fsyncs the spool directory; Entries skips ".new" leftovers and
 * reads the state of every other subdirectory. Save rewrites state through state.new and a rename,
 * and Remove leaves a "KEY.done" mark before deleting the directory, so Has answers for live and
 * finished keys alike. StateText and ReadEntry share one format: a keyword, one space, then the
 * value.
 */
#include "tools/cli/internet/gateway_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace cli::internet {
namespace {

namespace fs = std::filesystem;

// Any value other than delivered or refused is written as pending, which is also what ReadEntry
// assumes for an unknown word.
const char* StateName(SpoolRecipient::State state) {
  switch (state) {
    case SpoolRecipient::State::kDelivered:
      return "delivered";
    case SpoolRecipient::State::kRefused:
      return "refused";
    default:
      return "pending";
  }
}

// Texts kept on one line each: line breaks do not survive, nor are they wanted.
std::string OneLine(std::string text) {
  // A CR or LF inside a value would start a new line in the state file and be read back as a
  // separate key.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// The flags select a plain file (O_RDONLY) or a directory (O_RDONLY | O_DIRECTORY), so the same
// routine can flush a file's contents or a rename made in a directory.
bool SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

std::string StateText(const SpoolEntry& entry) {
  std::ostringstream out;
  out << "sender " << OneLine(entry.sender) << "\nfrom " << OneLine(entry.from) << "\nsubject " << OneLine(entry.subject)
      << "\nid " << OneLine(entry.message_id) << "\nsince " << entry.since << "\n";
  for (const SpoolRecipient& r : entry.recipients)
    out << "rcpt " << StateName(r.state) << " " << r.tries << " " << r.next_try << " " << OneLine(r.address) << "\n"
        << "answer " << OneLine(r.answer) << "\n";
  return out.str();
}

// The new state is written beside the old one and renamed over it, so a reader sees either the
// whole old state or the whole new one.
bool WriteState(const std::string& directory, const SpoolEntry& entry) {
  const std::string aside = directory + "/state.new";
  {
    std::ofstream out(aside, std::ios::trunc);
    out << StateText(entry);
    // The stream is closed at the brace, before SyncPath reopens the file to fsync it.
    if (!out.flush()) return false;
  }
  if (!SyncPath(aside, O_RDONLY)) return false;
  if (std::rename(aside.c_str(), (directory + "/state").c_str()) != 0) return false;
  // Syncing the directory makes the rename itself durable.
  return SyncPath(directory, O_RDONLY | O_DIRECTORY);
}

std::optional<SpoolEntry> ReadEntry(const std::string& directory) {
  std::ifstream in(directory + "/state");
  if (!in) return std::nullopt;
  SpoolEntry entry;
  entry.directory = directory;
  std::string line;
  while (std::getline(in, line)) {
    // The key ends at the first space; a line without a space has an empty value.
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "sender") entry.sender = value;
    else if (key == "from") entry.from = value;
    else if (key == "subject") entry.subject = value;
    else if (key == "id") entry.message_id = value;
    else if (key == "since") entry.since = std::atoll(value.c_str());
    else if (key == "answer" && !entry.recipients.empty()) entry.recipients.back().answer = value;
    else if (key == "rcpt") {
      std::istringstream fields(value);
      std::string state;
      SpoolRecipient r;
      long long next = 0;
      // If a field fails to parse, the stream stops and address stays empty, so the line is
      // dropped below.
      fields >> state >> r.tries >> next;
      std::getline(fields >> std::ws, r.address);
      r.next_try = static_cast<std::time_t>(next);
      r.state = state == "delivered" ? SpoolRecipient::State::kDelivered
                : state == "refused" ? SpoolRecipient::State::kRefused
                                     : SpoolRecipient::State::kPending;
      if (!r.address.empty()) entry.recipients.push_back(r);
    }
  }
  return entry;
}

}  // namespace

GatewaySpool::GatewaySpool(std::string directory) : directory_(std::move(directory)) {
  std::error_code error;
  // The error is ignored here; is_directory alone decides whether the spool is usable, including
  // one that already existed.
  fs::create_directories(directory_, error);
  if (!fs::is_directory(directory_)) throw std::runtime_error("cannot create the spool " + directory_);
  ::chmod(directory_.c_str(), 0700);
}

// A key counts as known both while its entry lives and after Remove has left its ".done" mark.
bool GatewaySpool::Has(const std::string& key) const {
  return fs::exists(directory_ + "/" + key) || fs::exists(directory_ + "/" + key + ".done");
}

std::string GatewaySpool::Add(const std::string& key, SpoolEntry entry,
                              const std::function<bool(int, std::string&)>& write) {
  const std::string aside = directory_ + "/" + key + ".new";
  const std::string final_dir = directory_ + "/" + key;
  std::error_code ignored;
  // Clears a half-built entry left behind by an earlier interrupted Add.
  fs::remove_all(aside, ignored);
  if (::mkdir(aside.c_str(), 0700) != 0) return "cannot create " + aside + ": " + std::strerror(errno);
  entry.directory = aside;
  // The directory was just created, so with O_EXCL the open fails only on a real error.
  const int fd = ::open(entry.message_file().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  std::string error;
  // write is called only with a valid descriptor. Any error text it sets is returned in place of
  // the generic message.
  bool written = fd >= 0 && write(fd, error);
  if (fd >= 0) {
    written = written && ::fsync(fd) == 0;
    // close always runs, even after a failed write, and success needs both the writes and the
    // close.
    written = ::close(fd) == 0 && written;
  }
  written = written && WriteState(aside, entry);
  // Until this rename the entry exists only as "KEY.new", which Entries skips, so a crash leaves
  // nothing half-visible. If the rename fails, for example because KEY already exists, the aside
  // copy is removed.
  if (!written || std::rename(aside.c_str(), final_dir.c_str()) != 0 ||
      !SyncPath(directory_, O_RDONLY | O_DIRECTORY)) {
    fs::remove_all(aside, ignored);
    return error.empty() ? "cannot write the spool entry " + final_dir : error;
  }
  return {};
}

std::vector<SpoolEntry> GatewaySpool::Entries() const {
  std::vector<SpoolEntry> entries;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(directory_, error)) {
    const std::string name = item.path().filename().string();
    // ".new" directories are entries that Add is still building; ".done" marks are files and fail
    // is_directory. Only names longer than four characters are tested, so a directory named
    // exactly ".new" is still read.
    if (!item.is_directory(error) || (name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0)) continue;
    // A directory without a readable state file is skipped.
    if (std::optional<SpoolEntry> entry = ReadEntry(item.path().string())) entries.push_back(*entry);
  }
  return entries;
}

bool GatewaySpool::Save(const SpoolEntry& entry) const { return WriteState(entry.directory, entry); }

void GatewaySpool::Remove(const SpoolEntry& entry) const {
  // A mark stays: the same letter handed over again (a receive cut off and finished later)
  // is known as done.
  std::ofstream(entry.directory + ".done") << entry.message_id << "\n";
  // Flushing the spool directory makes the ".done" mark durable before the entry is deleted, so
  // after a crash the key is still known as done.
  SyncPath(directory_, O_RDONLY | O_DIRECTORY);
  std::error_code ignored;
  // Errors are ignored; a directory left behind would be listed again by Entries.
  fs::remove_all(entry.directory, ignored);
}

}  // namespace cli::internet

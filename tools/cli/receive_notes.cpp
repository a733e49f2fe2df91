/*
 * Keeps a note on disk for each receive while its files are being moved, and lets a later receive
 * find the notes that a dead process left behind. Write creates the note exclusively under a fixed
 * directory and keeps it open with all sharing denied until Finish closes and deletes it.
 * ForEachCutReceive opens notes the same exclusive way, so a note still held by a living receive
 * is skipped. It parses each note it can open and hands complete ones to the caller. File names
 * are stored hex-encoded and paths as host paths, then turned back into DOS paths when read.
 */
#include "tools/cli/receive_notes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"

namespace cli {
namespace {

constexpr const char* kNoteDirectory = "C:\\QZWMAIL";
constexpr const char* kNotePattern = "CUT*.RCV";
constexpr int kNoteAttempts = 1000;

// Each byte becomes two uppercase digits, high nibble first: byte 0x4A gives "4A". Names can then
// hold spaces or line breaks without breaking the note's line format.
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// Reads digits in pairs and drops an odd last digit. A pair that is not hex makes stoi throw, and
// Parse skips that line.
std::string Unhex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// Loops because one write may take only part of the text; a result of zero or less ends it with
// false.
bool WriteAll(int handle, std::string_view text) {
  while (!text.empty()) {
    const int written = platform::write(handle, text.data(), static_cast<unsigned>(text.size()));
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string ReadAll(int handle) {
  std::string text;
  char block[4096];
  // Reads blocks until read returns 0 or an error; either one just ends the text.
  for (int got; (got = platform::read(handle, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(got));
  return text;
}

std::string Join(const std::string& name) { return std::string(kNoteDirectory) + "\\" + name; }

// Paths are noted as host paths: the receive directory may be reached through a drive of
// the receiving process alone, which the next one maps elsewhere.
std::string HostOf(const std::string& dos_path) {
  std::string host;
  return platform::dos_to_host(dos_path, host) == 0 ? host : dos_path;
}

std::string DosOf(std::string_view host_path) {
  return platform::reach_host_path(host_path).value_or(std::string(host_path));
}

// What a note says; nothing when it was cut off before it was ready.
std::optional<NotedReceive> Parse(const std::string& text) {
  NotedReceive receive;
  bool ready = false;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line cut off while it was written
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    // The key runs up to the first blank; a line with no blank is all key with an empty value.
    const size_t blank = line.find(' ');
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    try {
      if (key == "into") receive.into = DosOf(value);
      if (key == "line") receive.line = value;
      if (key == "json") receive.json = nlohmann::json::parse(value);
      if (key == "ready") ready = true;
      if (key == "file") {
        // A file value reads "FLAG HEXNAME PATH": the flag at 0, a blank at 1, the name from 2 up
        // to the next blank. For example "1 51 C:\dir\M000001.FIL".
        const size_t second = value.find(' ', 2);
        if (value.size() < 3 || second == std::string_view::npos) continue;
        ReceivedFile file;
        file.letter_text = value[0] == '1';
        file.name = Unhex(value.substr(2, second - 2));
        // A file that is gone keeps its host path: it is not reached, and is known as placed.
        const std::string_view host = value.substr(second + 1);
        file.delivered = std::filesystem::exists(std::string(host)) ? DosOf(host) : std::string(host);
        receive.files.push_back(file);
      }
      // The name the file before it is to be placed under, when not its own.
      if (key == "named" && !receive.files.empty()) receive.files.back().placed_name = Unhex(value);
    } catch (const std::exception&) {
      // A damaged line is skipped.
    }
  }
  // A note whose "ready" line never arrived gives nothing, and ForEachCutReceive deletes it
  // without calling finish.
  if (!ready) return std::nullopt;
  return receive;
}

}  // namespace

ReceiveNote::~ReceiveNote() {
  if (handle_ >= 0) platform::close(handle_);
}

bool ReceiveNote::Write(const NotedReceive& receive) {
  platform::mkdir(kNoteDirectory);
  for (int number = 0; number < kNoteAttempts && handle_ < 0; ++number) {
    char name[16];
    // The name is the process id plus the attempt number, kept to five digits: pid 123456 on
    // attempt 0 gives CUT23456.RCV. A name that exists or is locked moves on to the next number;
    // any other error gives up.
    std::snprintf(name, sizeof name, "CUT%05d.RCV", (static_cast<int>(::getpid()) + number) % 100000);
    const std::string path = Join(name);
    // O_EXCL never reuses an existing note, and SH_DENYRW keeps ForEachCutReceive from opening it
    // while this receive lives.
    handle_ = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_EXCL, SH_DENYRW);
    if (handle_ >= 0)
      path_ = path;
    else if (platform::dos_errno() != DOS_EEXIST && platform::dos_errno() != DOS_EACCES)
      return false;
  }
  if (handle_ < 0) return false;
  // "ready" goes last, so a write cut short leaves a note that Parse refuses.
  std::string text = "into " + HostOf(receive.into) + "\nline " + receive.line + "\njson " + receive.json.dump() + "\n";
  for (const ReceivedFile& file : receive.files)
  {
    text += std::string("file ") + (file.letter_text ? "1" : "0") + " " + Hex(file.name) + " " + HostOf(file.delivered) + "\n";
    if (!file.placed_name.empty()) text += "named " + Hex(file.placed_name) + "\n";
  }
  text += "ready\n";
  // The commit pushes the note to disk before the caller goes on. A failed write or commit returns
  // false and leaves the file behind.
  return WriteAll(handle_, text) && platform::commit(handle_) == 0;
}

void ReceiveNote::Finish() {
  if (handle_ < 0) return;
  platform::close(handle_);
  // Resetting the handle makes the destructor and a second Finish do nothing.
  handle_ = -1;
  platform::unlink(path_.c_str());
}

void ForEachCutReceive(const std::function<bool(NotedReceive&)>& finish) {
  std::vector<std::string> notes;
  platform::ffblk found{};
  // All names are gathered before any note is opened or deleted.
  if (platform::findfirst(Join(kNotePattern).c_str(), &found, FA_NORMAL) == 0) {
    do notes.push_back(Join(found.ff_name));
    while (platform::findnext(&found) == 0);
  }
  for (const std::string& path : notes) {
    const int handle = platform::sopen(path.c_str(), O_RDWR, SH_DENYRW);
    if (handle < 0) continue;  // its receive goes on, or another one finishes it
    std::optional<NotedReceive> receive = Parse(ReadAll(handle));
    // A note that cannot be parsed counts as finished. Only finish returning false keeps a note.
    const bool finished = !receive || finish(*receive);
    platform::close(handle);
    if (finished) platform::unlink(path.c_str());
  }
}

}  // namespace cli

/*
 * Keeps a log for work on several files in the local mail directory, so that a later program can
 * finish it. WorkNote::Begin takes a free name of its pattern by creating the file exclusively and
 * keeps it open, denied to all; Note appends "key value" lines; Finish writes "done", closes and
 * deletes it; Leave and the destructor only close it. ForEachAbandonedNote lists the matching
 * files and opens each with everything denied, which succeeds only when no process holds it. It
 * then reads the note whole, lets its callback finish the work and append lines, and deletes the
 * notes that end finished.
 */
#include "ulmex/envelopes/work_notes.h"

#include <optional>
#include <vector>

#include "platform/dos_files.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/unique_name.h"

namespace envelopes {
namespace {

constexpr int kNoteAttempts = 100;
constexpr size_t kReadBlock = 4096;

std::optional<std::string> LocalMailDir() { return ulmex::TheMailSettings().local_mail_dir; }

// Loops over short writes; a write of zero or less stops with false.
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
  if (platform::lseek(handle, 0, SEEK_SET) != 0) return text;
  char block[kReadBlock];
  for (int got; (got = platform::read(handle, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(got));
  return text;
}

std::string Line(std::string_view key, std::string_view value) {
  std::string line(key);
  if (!value.empty()) line.append(" ").append(value);
  line += '\n';
  return line;
}

}  // namespace

WorkNote::~WorkNote() { Leave(); }

bool WorkNote::Begin() {
  const std::optional<std::string> dir = LocalMailDir();
  // A note already begun is not begun again.
  if (!dir || handle_ >= 0) return false;
  // Counted from the notes there are (usually none), not with the library's counter of
  // names: the note is taken by creating it, already denied to others.
  int32_t number = ulmex::NextNumber(dir->c_str(), pattern_);
  if (number < 0) return false;
  // On a name that exists or is refused, the next number is tried, up to 100 times; any other
  // error ends the attempt.
  for (int attempt = 0; attempt < kNoteAttempts && handle_ < 0; ++attempt, ++number) {
    const std::string path = ulmex::JoinPath(*dir, ulmex::FillPattern(pattern_, number));
    handle_ = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_EXCL, SH_DENYRW);
    if (handle_ >= 0) path_ = path;
    // Taken, or just made and looked at by a program cleaning up: that one deletes it.
    else if (platform::dos_errno() != DOS_EEXIST && platform::dos_errno() != DOS_EACCES) return false;
  }
  return handle_ >= 0;
}

bool WorkNote::Note(std::string_view key, std::string_view value) {
  return handle_ >= 0 && WriteAll(handle_, Line(key, value));
}

void WorkNote::Finish() {
  if (handle_ < 0) return;
  // "done" goes in before the file is deleted, so a note that survives a failed unlink is deleted
  // by the next scan without calling its callback.
  Note("done");
  platform::close(handle_);
  handle_ = -1;
  platform::unlink(path_.c_str());
}

void WorkNote::Leave() {
  if (handle_ >= 0) platform::close(handle_);
  handle_ = -1;
}

void ForEachAbandonedNote(const char* pattern, const std::function<bool(const AbandonedNote&)>& finish) {
  const std::optional<std::string> dir = LocalMailDir();
  if (!dir) return;
  std::vector<std::string> notes;
  platform::ffblk found{};
  if (platform::findfirst(ulmex::JoinPath(*dir, pattern).c_str(), &found, FA_NORMAL) == 0) {
    // All names are collected first, so no note is opened or deleted while the directory search
    // runs.
    do notes.push_back(ulmex::JoinPath(*dir, found.ff_name));
    while (platform::findnext(&found) == 0);
  }
  for (const std::string& path : notes) {
    const int handle = platform::sopen(path.c_str(), O_RDWR, SH_DENYRW);
    if (handle < 0) continue;  // its work goes on, or another program finishes it
    const std::string text = ReadAll(handle);
    bool done = false;
    ForEachNoteLine(text, [&](std::string_view key, std::string_view) { done = done || key == "done"; });
    const bool appendable = platform::lseek(handle, 0, SEEK_END) >= 0;
    AbandonedNote note{text, [&](std::string_view key, std::string_view value) {
                         return appendable && WriteAll(handle, Line(key, value));
                       }};
    const bool finished = done || finish(note);
    if (finished && !done) note.note("done", {});
    platform::close(handle);
    if (finished) platform::unlink(path.c_str());
  }
}

void ForEachNoteLine(std::string_view text, const std::function<void(std::string_view, std::string_view)>& line) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a line cut off while it was written
    const std::string_view whole = text.substr(0, end);
    text.remove_prefix(end + 1);
    // Key up to the first blank, value the rest: "file a b" gives key "file" and value "a b", and
    // "done" gives an empty value.
    const size_t blank = whole.find(' ');
    line(whole.substr(0, blank), blank == std::string_view::npos ? std::string_view{} : whole.substr(blank + 1));
  }
}

}  // namespace envelopes

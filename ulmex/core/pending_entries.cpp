#include "ulmex/core/pending_entries.h"

#include <algorithm>
#include <cstdlib>

#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"

namespace ulmex {
namespace {

constexpr size_t kEntrySize = 13;
// Whole entries per write; below the stream buffer, so each chunk leaves in one write.
constexpr size_t kChunk = kEntrySize * 4096;

bool Exists(const std::string& path) { return platform::access(path.c_str(), 0) == 0; }

bool ReadAll(const std::string& path, std::string& bytes) {
  DosFilePtr file(platform::_fsopen(path.c_str(), "rb", SH_DENYWR));
  if (!file) return false;
  char block[16384];
  size_t n;
  while ((n = platform::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, n);
  return !platform::ferror(file.get());
}

// The box length recorded before the merge began; writes the journal when there is none.
// A journal without its line end was cut off while it was written, before any entry was
// appended: it is written again.
bool BoxLengthAtStart(const std::string& journal, long box_length, long& at_start, bool& resumed) {
  std::string text;
  resumed = false;
  if (Exists(journal)) {
    if (!ReadAll(journal, text)) return false;
    char* end = nullptr;
    at_start = std::strtol(text.c_str(), &end, 10);
    resumed = end != text.c_str() && *end == '\n' && at_start >= 0;
    if (resumed) return true;
    if (platform::unlink(journal.c_str()) != 0) return false;
  }
  const int handle = platform::sopen(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL, SH_DENYRW);
  if (handle < 0) return false;
  text = std::to_string(box_length) + "\n";
  const bool written = platform::write(handle, text.data(), static_cast<unsigned>(text.size())) ==
                       static_cast<int>(text.size());
  if (platform::close(handle) != 0 || !written) {
    platform::unlink(journal.c_str());
    return false;
  }
  at_start = box_length;
  return true;
}

// How much of the entries aside the box already holds after at_start (a merge cut off).
size_t AlreadyAppended(platform::DosFile* box, long at_start, long box_length, const std::string& entries) {
  if (box_length <= at_start) return 0;
  const size_t after = static_cast<size_t>(box_length - at_start);
  std::string tail(std::min(after, entries.size()), '\0');
  if (platform::fseek(box, at_start, SEEK_SET) != 0 ||
      platform::fread(tail.data(), 1, tail.size(), box) != tail.size())
    return 0;
  size_t same = 0;
  while (same < tail.size() && tail[same] == entries[same]) ++same;
  // Only ours follow at_start: go on from the very byte (a torn entry is completed). Others'
  // entries came after ours: what we wrote were whole entries.
  if (same == after) return same;
  return same == entries.size() ? same : same - same % kEntrySize;
}

bool MergeAside(const std::string& aside, const std::string& journal, const std::string& box_path) {
  std::string entries;
  if (!ReadAll(aside, entries)) return false;
  DosFilePtr box(OpenRetry(box_path.c_str(), "a+b", SH_DENYRW));
  if (!box) return false;
  const long box_length = platform::filelength(platform::fileno(box.get()));
  long at_start = 0;
  bool resumed = false;
  if (box_length < 0 || !BoxLengthAtStart(journal, box_length, at_start, resumed)) return false;
  size_t done = resumed ? AlreadyAppended(box.get(), at_start, box_length, entries) : 0;
  while (done < entries.size()) {
    const size_t n = std::min(kChunk, entries.size() - done);
    if (platform::fwrite(entries.data() + done, 1, n, box.get()) != n || platform::fflush(box.get()) != 0)
      return false;  // the journal and the entries aside stay for the next log-on
    done += n;
  }
  if (platform::fclose(box.release()) != 0) return false;
  platform::unlink(aside.c_str());
  platform::unlink(journal.c_str());
  return true;
}

}  // namespace

void MergePendingEntries(const std::string& directory, const std::string& user) {
  const std::string base = directory + user;
  const std::string add = base + ".ADD", aside = base + ".ADM", journal = base + ".ADJ", box = base + ".BOX";
  if (Exists(aside)) {
    if (!MergeAside(aside, journal, box)) return;
  } else if (Exists(journal)) {
    platform::unlink(journal.c_str());  // its merge ended after the entries aside were deleted
  }
  // A writer that holds the ".ADD" file open keeps it where it is: the next log-on takes it.
  if (platform::rename(add.c_str(), aside.c_str()) != 0) return;
  MergeAside(aside, journal, box);
}

}  // namespace ulmex

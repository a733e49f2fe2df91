#include "ulmex/core/unique_name.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos_files.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/path_names.h"

namespace ulmex {
namespace {

// -1 until the first call has searched a directory.
int32_t g_counter = -1;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void ResetUniqueNameCounter() { g_counter = -1; }

std::string FillPattern(const char* pattern, int32_t number) {
  std::string out(pattern);
  const size_t first = out.find('?');
  if (first == std::string::npos) return out;
  size_t last = first;
  while (last + 1 < out.size() && out[last + 1] == '?') ++last;
  const std::string digits = std::to_string(number);
  size_t d = digits.size();
  for (size_t i = last + 1; i-- > first;) out[i] = d > 0 ? digits[--d] : '0';
  return out;
}

int32_t NextNumber(const char* directory, const char* pattern) {
  const char* first_mark = std::strchr(pattern, '?');
  const char* last_mark = std::strrchr(pattern, '?');
  if (!first_mark) return -1;
  const size_t first = static_cast<size_t>(first_mark - pattern);
  const size_t cut = static_cast<size_t>(last_mark - pattern) + 1;

  int32_t highest = 0;
  const std::string search = JoinPath(directory, pattern);
  platform::ffblk found{};
  if (platform::findfirst(search.c_str(), &found, FA_NORMAL) != 0) {
    return platform::dos_errno() == DOS_ENOFILE ? 1 : -1;
  }
  do {
    std::string name(found.ff_name);
    if (name.size() > cut) name.resize(cut);
    const int32_t n = name.size() > first ? static_cast<int32_t>(std::strtol(name.c_str() + first, nullptr, 10)) : 0;
    if (n > highest) highest = n;
  } while (platform::findnext(&found) == 0);
  return highest + 1;
}

namespace {

enum class Claim { kMade, kTaken, kFailed };

// Creation fails when the name exists: that is what keeps two processes from taking one name.
Claim CreateFileExclusively(const std::string& path) {
  const int handle = platform::sopen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, SH_DENYNONE);
  if (handle >= 0) {
    platform::close(handle);
    return Claim::kMade;
  }
  return platform::dos_errno() == DOS_EEXIST ? Claim::kTaken : Claim::kFailed;
}

// A failure is told from a name taken by the name existing afterwards; a name that another
// process took and gave up again meanwhile is tried once more.
template <typename Attempt>
Claim ClaimByAttempt(const std::string& path, Attempt attempt) {
  for (int round = 0; round < 2; ++round) {
    if (attempt()) return Claim::kMade;
    if (platform::access(path.c_str(), 0) == 0) return Claim::kTaken;
  }
  return Claim::kFailed;
}

Claim CreateDirectoryExclusively(const std::string& path) {
  return ClaimByAttempt(path, [&] { return platform::mkdir(path.c_str()) == 0; });
}

// counter: the library's one, or one of the call's own.
template <typename Create>
std::optional<std::string> Reserve(const char* directory, const char* pattern, size_t size, int32_t& counter,
                                   Create create) {
  if (!directory || !pattern || size == 0) return std::nullopt;
  // Without a "?" every number gives the same name; the search below would never end.
  const char* mark = std::strchr(pattern, '?');
  if (!mark) return std::nullopt;
  uint64_t distinct_names = 1;
  for (; *mark == '?' && distinct_names < 1000000000ull; ++mark) distinct_names *= 10;
  if (!DirExists(directory)) return std::nullopt;
  std::string dir(directory);
  if (dir.size() > 3 && IsSeparator(dir.back())) dir.pop_back();
  if (counter == -1) {
    counter = NextNumber(dir.c_str(), pattern);
    if (counter == -1) return std::nullopt;
  }
  if (size > kMaxUniqueName + 1) size = kMaxUniqueName + 1;
  for (uint64_t tried = 0; tried < distinct_names; ++tried) {
    const int32_t value = counter++;
    const std::string path = dir + "\\" + FillPattern(pattern, value);
    // A path cut to the buffer would name some other file: refuse it instead.
    if (path.size() > size - 1) return std::nullopt;
    switch (create(path)) {
      case Claim::kMade: return path;
      case Claim::kTaken: continue;
      case Claim::kFailed: return std::nullopt;  // a read-only directory, a full disk
    }
  }
  return std::nullopt;  // every name of the pattern is taken
}

}  // namespace

std::optional<std::string> UniqueName(const char* directory, const char* pattern, size_t size) {
  return Reserve(directory, pattern, size, g_counter, CreateFileExclusively);
}

std::optional<std::string> UniqueDirectory(const char* directory, const char* pattern, size_t size) {
  int32_t own_counter = -1;
  return Reserve(directory, pattern, size, own_counter, CreateDirectoryExclusively);
}

std::optional<std::string> MoveToUniqueName(const char* file, const char* directory, const char* pattern,
                                            size_t size) {
  if (!file) return std::nullopt;
  // A rename never replaces a file: the name is taken by the move itself.
  return Reserve(directory, pattern, size, g_counter, [file](const std::string& path) {
    return ClaimByAttempt(path, [&] { return platform::rename(file, path.c_str()) == 0; });
  });
}

}  // namespace ulmex

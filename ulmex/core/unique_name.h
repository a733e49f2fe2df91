// Names for new files (or directories) in a directory from a pattern with a run of "?"
// (M??????.FIL), filled with a counter that is one for the whole library: it starts above the
// highest number found on the first call and only goes up, whatever directory or pattern
// later calls name. The name is taken by creating it, so processes never share one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ulmex {

// Longest path UniqueName hands out (its callers keep names in 120-byte buffers).
constexpr size_t kMaxUniqueName = 119;

// The full path (directory + "\" + filled pattern) of a new, empty file, created here so that
// no other process can take the same name (a name that exists is stepped over). Nothing when
// the directory does not exist or no file can be created in it, when no counter can be
// found, or when the path would be longer than size - 1 characters (size is at most
// kMaxUniqueName + 1).
std::optional<std::string> UniqueName(const char* directory, const char* pattern,
                                      size_t size = kMaxUniqueName + 1);
// A new, empty directory, taken the same way, but counted from the highest number that the
// pattern finds in that directory (NextNumber), not with the library's counter: the scratch
// directories of one kind must not move on the counter of the files of another.
std::optional<std::string> UniqueDirectory(const char* directory, const char* pattern,
                                           size_t size = kMaxUniqueName + 1);
// Moves an existing file (on the same drive) into the directory under such a name; the new
// path, or nothing when the file could not be moved (it then stays where it was).
std::optional<std::string> MoveToUniqueName(const char* file, const char* directory, const char* pattern,
                                            size_t size = kMaxUniqueName + 1);
// 1 + the highest number that names of files matching directory\pattern carry at the
// pattern's "?" positions; 1 when there is none; -1 when the directory cannot be searched
// for another reason than an empty result.
int32_t NextNumber(const char* directory, const char* pattern);
// The pattern with its first run of "?" replaced by the number's low-order digits, padded
// with zeros (M??????.FIL and 1234567 give M234567.FIL).
std::string FillPattern(const char* pattern, int32_t number);
// Forgets the counter (as a fresh load of the library does).
void ResetUniqueNameCounter();

}  // namespace ulmex

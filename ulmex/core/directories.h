// Directories and file sizes by DOS path.
#pragma once

#include <cstdint>

namespace ulmex {

// Longest path MakePath takes.
constexpr int kMaxMakePath = 127;

// 1 if the path names an existing directory, else 0. A drive or its root ("C:", "C:\")
// exists when the drive does.
int DirExists(const char* path);
// 0 if the directory exists or was created, -1 otherwise.
int MakeDir(const char* path);
// Creates every missing directory along the path (C:\A\B: C:\A, then C:\A\B); the result of
// the last MakeDir. A path longer than kMaxMakePath characters is refused with -1.
int MakePath(const char* path);
// Size in bytes, or -1 when there is no such file.
int32_t FileSize(const char* path);

}  // namespace ulmex

// Post-office directories on an SMB server, named smb://SERVER[:PORT]/SHARE[/DIR] wherever the
// admin tool takes a host directory. They are reached through drive letters mapped to such
// URLs (the platform's SMB drives); names below the share are ASCII or UTF-8 as the server
// keeps them.
#pragma once

#include <string>
#include <vector>

namespace po {

bool IsServerUrl(const std::string& dir);
// The URL in one spelling: "smb://" in small letters, no trailing "/"; ToolError when it
// names no share or carries credentials (those belong in the machine root's smb-credentials).
std::string NormalizedServerUrl(const std::string& url);
// The URL and the directories above it, up to the share itself, nearest first.
std::vector<std::string> ServerDirectoriesUpFrom(const std::string& url);
// Whether two URLs name one directory: the server finds names without regard to case.
bool SameServerDirectory(const std::string& a, const std::string& b);
// Creates the directories of the URL below its share that are missing.
void CreateServerDirectories(const std::string& url);
// The DOS path of the URL through this workstation's drives.ini, mapping a free letter F..Y to
// its parent directory (the share itself for a directory at the share's top) when no drive
// holds it yet.
std::string ServerDosPathOf(const std::string& url);

}  // namespace po

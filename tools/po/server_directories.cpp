#include "tools/po/server_directories.h"

#include <cctype>

#include "platform/dos_paths.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/drive_mapping.h"

namespace po {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Position of the "/" that ends the share's name, or the URL's size.
size_t ShareEnd(const std::string& url) {
  const size_t authority_end = url.find('/', 6);
  const size_t share_end = url.find('/', authority_end + 1);
  return share_end == std::string::npos ? url.size() : share_end;
}

// The path of `url` below a drive root `root`, "" for the root itself; false when the root
// does not hold it.
bool Below(const std::string& url, const std::string& root, std::string& rest) {
  if (url.size() < root.size() || Lower(url.substr(0, root.size())) != Lower(root)) return false;
  if (url.size() > root.size() && url[root.size()] != '/') return false;
  rest = url.substr(root.size());
  return true;
}

std::string DosOf(char letter, const std::string& rest) {
  std::string dos = std::string(1, letter) + ":\\";
  // The leading "/" of rest is skipped: letter F with "/mail/in" gives "F:\mail\in", and an empty
  // rest gives "F:\".
  for (size_t i = rest.empty() ? 0 : 1; i < rest.size(); ++i) dos += rest[i] == '/' ? '\\' : rest[i];
  return dos;
}

}  // namespace

bool IsServerUrl(const std::string& dir) { return dir.size() > 6 && Lower(dir.substr(0, 6)) == "smb://"; }

std::string NormalizedServerUrl(const std::string& url) {
  // Only the scheme is lower-cased; the host and path keep their case.
  std::string out = "smb://" + url.substr(6);
  while (!out.empty() && out.back() == '/') out.pop_back();
  const size_t authority_end = out.find('/', 6);
  const std::string authority = out.substr(6, authority_end == std::string::npos ? std::string::npos : authority_end - 6);
  // "@" or ";" in the authority means a user, password or domain written into the URL.
  if (authority.find('@') != std::string::npos || authority.find(';') != std::string::npos)
    throw ToolError("an SMB directory names no user or password; put them into " + platform::machine_root() +
                    "/smb-credentials (username=, password=, domain= lines, readable by its owner only)");
  if (authority.empty() || authority_end == std::string::npos || authority_end + 1 >= out.size() ||
      out.find('?') != std::string::npos || out.find('\\') != std::string::npos)
    throw ToolError("not a directory on a server: " + url + " (smb://SERVER[:PORT]/SHARE[/DIR])");
  return out;
}

std::vector<std::string> ServerDirectoriesUpFrom(const std::string& url) {
  std::vector<std::string> dirs{url};
  const size_t share_end = ShareEnd(url);
  for (size_t cut = url.find_last_of('/'); cut >= share_end && cut != std::string::npos; cut = url.find_last_of('/', cut - 1))
    dirs.push_back(url.substr(0, cut));
  return dirs;
}

// Trailing slashes and case are ignored on both sides.
bool SameServerDirectory(const std::string& a, const std::string& b) {
  std::string na = a, nb = b;
  while (!na.empty() && na.back() == '/') na.pop_back();
  while (!nb.empty() && nb.back() == '/') nb.pop_back();
  return Lower(na) == Lower(nb);
}

void CreateServerDirectories(const std::string& url) {
  const size_t share_end = ShareEnd(url);
  // Only the share is mapped; the directories below it are created through that drive.
  const int drive = platform::map_process_drive(url.substr(0, share_end));
  if (drive < 0) throw ToolError("no drive letter is free for " + url);
  try {
    const platform::ResolvedPath share = platform::resolve_dos_path(std::string(1, static_cast<char>('A' + drive)) + ":\\");
    if (share.error) throw ToolError("cannot reach " + url.substr(0, share_end) + " (DOS error " + std::to_string(share.error) + ")");
    // Each prefix is created in order: for "/a/b" below the share, first X:\a, then X:\a\b.
    for (size_t at = share_end; at < url.size();) {
      const size_t next = url.find('/', at + 1);
      const std::string prefix = url.substr(0, next == std::string::npos ? url.size() : next);
      EnsureDosDirectory(DosOf(static_cast<char>('A' + drive), prefix.substr(share_end)));
      at = next == std::string::npos ? url.size() : next;
    }
  } catch (...) {
    platform::unmap_process_drive(drive);
    throw;
  }
  platform::unmap_process_drive(drive);
}

std::string ServerDosPathOf(const std::string& url) {
  std::string rest;
  // The first letter whose root holds the URL wins.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = DriveRoot(letter);
    if (IsServerUrl(root) && Below(url, root, rest)) return DosOf(letter, rest);
  }
  // The parent keeps the directory's name in DOS paths ("F:\PO"); a share's top has none.
  const std::string parent = ShareEnd(url) < url.size() ? url.substr(0, url.find_last_of('/')) : url;
  // Letters F to Y are tried, skipping any that already has a root.
  for (char letter = 'F'; letter < 'Z'; ++letter) {
    if (!DriveRoot(letter).empty()) continue;
    MapDrive(letter, parent);
    // After MapDrive, the letter must have a root that holds the URL.
    if (DriveRoot(letter).empty() || !Below(url, DriveRoot(letter), rest))
      throw ToolError("cannot map a drive to " + parent);
    return DosOf(letter, rest);
  }
  throw ToolError("no free drive letter for " + url);
}

}  // namespace po

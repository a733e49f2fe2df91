/*
 * Opens a post office from a host directory or a server URL. It maps a drive letter for this
 * process to that directory, reads is99.cnf there, and then looks for the MAILDIR directory that
 * holds MAIL.BOX. It searches below DIR first and then below each directory above it, because
 * MAILDIR is written with a drive letter that may stand for another folder. Every letter it keeps
 * mapped is listed in process_drives and given back by ReleaseDrives. The checks that commands
 * apply to user names, node names, passwords and dates live here too.
 */
#include "tools/po/post_office_layout.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "tools/common/command_line.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/server_directories.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"

namespace po {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Empty text passes, so each caller checks the length first. Letters and digits follow isalnum in
// the current C locale, and extra adds the other allowed characters.
bool AllOf(const std::string& text, const std::string& extra) {
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && extra.find(c) == std::string::npos) return false;
  return true;
}

// The characters of UTF-8 text beyond ASCII, each once, apart by blanks ("п а р").
std::string NonLatinCharacters(const std::string& text) {
  std::string found;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte: 'п' starts with 0xD0, which gives 2. A stray
    // continuation byte (0x80 to 0xBF) is taken alone.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The length is clamped so that a sequence cut off at the end of the text is taken as far as
    // it goes, never read past.
    length = std::min(length, text.size() - i);
    const std::string character = text.substr(i, length);
    i += length;
    if (lead < 0x80) continue;
    // Duplicates are skipped by searching the text gathered so far; the blanks keep the characters
    // apart in CheckPassword's message.
    if (found.find(character) == std::string::npos) found += (found.empty() ? "" : " ") + character;
  }
  return found;
}

// Text as a text-mode read gives it: CR LF becomes LF, a Ctrl-Z ends it.
std::string TextModeView(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0x1A) break;
    // A CR is dropped only before an LF, so a lone CR stays: 'A\r\nB\x1AC' becomes 'A\nB'.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

// A drive letter of this process alone for a host directory (0 = A).
int ProcessDrive(const std::filesystem::path& host_dir) {
  // A negative result means no letter was free. The letter stays mapped until unmap_process_drive,
  // which ReleaseDrives calls for those kept in process_drives.
  const int drive = platform::map_process_drive(host_dir.string());
  if (drive < 0) throw ToolError("no drive letter is free for " + host_dir.string());
  return drive;
}

}  // namespace

std::string DosJoin(const std::string& dir, const std::string& name) {
  // 'X:\\' gives 'X:\\NAME', 'X:' gives 'X:\\NAME' as well, and an empty dir gives '\\NAME'.
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + "\\" + name;
}

PostOfficePaths OpenPostOffice(const std::filesystem::path& host_dir) {
  namespace fs = std::filesystem;
  PostOfficePaths paths;
  std::error_code error;
  const bool on_server = IsServerUrl(host_dir.string());
  // A local DIR is made absolute with its links resolved, so the walk up its parents below ends at
  // the filesystem root. A server URL is only normalised as text.
  paths.host_dir = on_server ? fs::path(NormalizedServerUrl(host_dir.string())) : fs::canonical(host_dir, error);
  if (error || (!on_server && !fs::is_directory(paths.host_dir, error)))
    throw ToolError("no post office in " + host_dir.string() + ": no such directory");
  const int cnf_drive = ProcessDrive(paths.host_dir);
  // The letter is recorded at once so that ReleaseDrives gives it back on the failures below;
  // cnf_dir is that letter with a colon.
  paths.process_drives.push_back(cnf_drive);
  paths.cnf_dir = std::string(1, static_cast<char>('A' + cnf_drive)) + ":";
  if (on_server) {
    // On a server, resolving the drive's root tells an unreachable server (DOS_ENODEV) from a
    // missing directory.
    const platform::ResolvedPath top = platform::resolve_dos_path(paths.cnf_dir + "\\");
    if (top.error) {
      ReleaseDrives(paths);
      throw ToolError("no post office in " + host_dir.string() +
                      (top.error == DOS_ENODEV ? ": the server cannot be reached" : ": no such directory"));
    }
  }
  const std::string cnf = paths.is99_cnf();
  if (!DosExists(cnf)) throw ToolError("no post office in " + host_dir.string() + ": is99.cnf is missing");
  const std::string text = TextModeView(ReadDosFile(cnf));
  paths.config = ulmex::ParseIs99Cnf(text, paths.cnf_dir[0]);
  // This is true when parsing with '?' as the drive letter gives the same MAILDIR as parsing with
  // the real letter, so the value does not depend on the letter passed.
  paths.mail_dir_names_drive = ulmex::ParseIs99Cnf(text, '?').mail_dir == paths.config.mail_dir;
  const std::string cnf_name = (host_dir / "is99.cnf").string();
  if (!paths.config.has_node_id || !paths.config.has_mail_dir) throw ToolError(cnf_name + " lacks IDMAIL or MAILDIR");
  const std::string& mail_dir = paths.config.mail_dir;
  if (mail_dir.size() < 2 || mail_dir[1] != ':') throw ToolError("MAILDIR=" + mail_dir + " of " + cnf_name + " names no drive");
  // MAILDIR below its drive is split into non-empty components: '\\POST\\MAIL\\' gives {POST,
  // MAIL}, then join(1) gives 'MAIL' and join(2) gives ''.
  std::string below_drive = mail_dir.substr(2);
  while (!below_drive.empty() && below_drive.front() == '\\') below_drive.erase(0, 1);
  std::vector<std::string> parts;
  for (size_t at = 0; at <= below_drive.size();) {
    const size_t end = std::min(below_drive.find('\\', at), below_drive.size());
    if (end > at) parts.push_back(below_drive.substr(at, end - at));
    at = end + 1;
  }
  const auto join = [&](size_t from) {
    std::string joined;
    for (size_t i = from; i < parts.size(); ++i) joined += (joined.empty() ? "" : "\\") + parts[i];
    return joined;
  };
  const auto holds_mail_box = [](const platform::ResolvedPath& found) {
    return found.exists && found.is_directory && DosExists(DosJoin(found.dos, "MAIL.BOX"));
  };
  const std::string own_letter(1, paths.cnf_dir[0]);

  // DIR and the directories above it, nearest first (on a server: up to its share).
  std::vector<fs::path> roots;
  // roots[k] is the directory k levels above DIR, and roots[0] is DIR itself.
  if (on_server) {
    for (const std::string& dir : ServerDirectoriesUpFrom(paths.host_dir.string())) roots.emplace_back(dir);
  } else {
    for (fs::path dir = paths.host_dir;; dir = dir.parent_path()) {
      roots.push_back(dir);
      if (dir == dir.root_path()) break;
    }
  }

  // Below DIR: MAILDIR's path as it is (DIR is the drive's root), then without its first
  // components (the folders that held the post office where is99.cnf was written: a copy
  // of the post office, or one that was moved, keeps its mail below its own folder).
  for (size_t dropped = 0; dropped <= parts.size(); ++dropped) {
    const platform::ResolvedPath found = platform::resolve_dos_path(own_letter + ":\\" + join(dropped));
    if (!holds_mail_box(found)) continue;
    paths.mail_dir = found.dos;
    paths.host_mail_dir = found.host;
    if (dropped == 0) {
      paths.host_mail_drive = paths.host_dir;
      return paths;
    }
    // The drive letter stands for DIR's ancestor whose path below holds MAILDIR as written.
    bool same = false;
    // Take MAILDIR=M:\\POST\\MAIL, DIR=/srv/POST and MAIL.BOX in /srv/POST/MAIL. The try with
    // dropped=1 hits, and roots[1] is /srv. POST\\MAIL below /srv is that same directory, so /srv
    // becomes host_mail_drive.
    if (dropped < roots.size()) {
      const int drive = ProcessDrive(roots[dropped]);
      const platform::ResolvedPath written =
          platform::resolve_dos_path(std::string(1, static_cast<char>('A' + drive)) + ":\\" + below_drive);
      // The same directory, also where a server spells its names in other letters.
      same = written.exists && platform::same_file(written.dos.c_str(), found.dos.c_str());
      // The trial letter is given back whatever the outcome; only DIR's letter stays mapped.
      platform::unmap_process_drive(drive);
    }
    if (same) {
      paths.host_mail_drive = roots[dropped];
    } else {
      std::fprintf(stderr,
                   "ulmex-po: note: MAILDIR=%s of %s names another folder than this post office's; working on "
                   "%s below it\n",
                   mail_dir.c_str(), cnf_name.c_str(), found.host.c_str());
    }
    return paths;
  }

  // Elsewhere: the directory below_drive holding MAIL.BOX below the nearest directory above
  // DIR, which then is what the drive letter stands for.
  for (size_t up = 1; up < roots.size(); ++up) {
    const fs::path& drive_root = roots[up];
    const int drive = ProcessDrive(drive_root);
    const std::string letter(1, static_cast<char>('A' + drive));
    const platform::ResolvedPath found = platform::resolve_dos_path(letter + ":\\" + below_drive);
    if (holds_mail_box(found)) {
      paths.mail_dir = found.dos;
      paths.host_mail_dir = found.host;
      paths.host_mail_drive = drive_root;
      paths.process_drives.push_back(drive);
      std::fprintf(stderr, "ulmex-po: note: MAILDIR=%s of %s lies outside %s: working on %s\n", mail_dir.c_str(),
                   cnf_name.c_str(), host_dir.string().c_str(), found.host.c_str());
      return paths;
    }
    platform::unmap_process_drive(drive);
  }
  // When nothing is found, every letter mapped so far is given back before the error.
  ReleaseDrives(paths);
  throw ToolError("cannot reach MAILDIR=" + mail_dir + " of " + cnf_name + ": no directory " + below_drive +
                  " holding MAIL.BOX lies below " + host_dir.string() + " or a directory above it");
}

void ReleaseDrives(PostOfficePaths& paths) {
  // The list is cleared, so a second call unmaps nothing; cnf_dir and mail_dir are emptied too, as
  // their letters no longer stand for the post office.
  for (int drive : paths.process_drives) platform::unmap_process_drive(drive);
  paths.process_drives.clear();
  paths.cnf_dir.clear();
  paths.mail_dir.clear();
}

std::string CheckedUserName(const std::string& name) {
  // The name is returned in capitals ('jo_b' gives 'JO_B'), the form compared against the reserved
  // box names below.
  const std::string upper = Upper(name);
  if (upper.empty() || upper.size() > 7 || !AllOf(upper, "_-"))
    throw tools::UsageError("a user name has 1 to 7 Latin letters, digits, '_' or '-': " + name);
  // A reserved name is a ToolError (status 1 in main), while a malformed one is a UsageError
  // (status 2).
  if (upper == kBroadcastName || upper == "MAIL")
    throw ToolError(upper + " is the name of a box of the post office itself");
  return upper;
}

std::string CheckedNodeName(const std::string& name) {
  // A node name must be exactly three letters or digits, returned in capitals: 'ab1' gives 'AB1'.
  const std::string upper = Upper(name);
  if (upper.size() != 3 || !AllOf(upper, ""))
    throw tools::UsageError("a node name has exactly 3 Latin letters or digits: " + name);
  return upper;
}

void CheckPassword(const std::string& password) {
  // The post office keeps passwords in Latin capitals (or their checksum): a letter of
  // another alphabet could never be matched.
  const std::string others = NonLatinCharacters(password);
  if (!others.empty())
    throw tools::UsageError("a password has Latin letters, digits and punctuation only; this one has " + others +
                            " (type it in the Latin keyboard layout)");
  // An empty password is a ToolError (status 1 in main), while the other rules raise UsageErrors
  // (status 2).
  if (password.empty()) throw ToolError("no password given");
  if (password.size() > 9) throw tools::UsageError("a password has 1 to 9 characters");
  // This allows '!' through '~' (0x21 to 0x7E).
  for (char c : password)
    if (c <= ' ' || c > '~') throw tools::UsageError("a password has printable Latin characters without blanks");
}

void CheckDate(const std::string& date) {
  const auto bad = [&] { return tools::UsageError("not a date YYYYMMDD: " + date); };
  // AllOf would pass letters too, hence the digit loop below.
  if (date.size() != 8 || !AllOf(date, "")) throw bad();
  for (char c : date)
    if (!std::isdigit(static_cast<unsigned char>(c))) throw bad();
  const std::chrono::year_month_day ymd{std::chrono::year(std::stoi(date.substr(0, 4))),
                                         std::chrono::month(static_cast<unsigned>(std::stoi(date.substr(4, 2)))),
                                         std::chrono::day(static_cast<unsigned>(std::stoi(date.substr(6, 2))))};
  // ok() rejects impossible days such as the 30th of February, and years before 1980 are refused.
  if (!ymd.ok() || static_cast<int>(ymd.year()) < 1980) throw bad();
}

bool DatePassed(const std::string& date) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Today becomes the number Y*10000+M*100+D, so comparing numbers compares YYYYMMDD dates. A date
  // equal to today has not passed yet, and text that atol cannot read becomes 0, which counts as
  // passed.
  const long today = (local.tm_year + 1900) * 10000L + (local.tm_mon + 1) * 100L + local.tm_mday;
  return std::atol(date.c_str()) < today;
}

}  // namespace po

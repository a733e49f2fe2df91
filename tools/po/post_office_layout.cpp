#include "tools/po/post_office_layout.h"

#include <cctype>
#include <chrono>

#include "tools/po/dos_file_access.h"
#include "tools/po/server_directories.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace po {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool AllOf(const std::string& text, const std::string& extra) {
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && extra.find(c) == std::string::npos) return false;
  return true;
}

// Text as a text-mode read gives it: CR LF becomes LF, a Ctrl-Z ends it.
std::string TextModeView(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0x1A) break;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

// A drive letter of this process alone for a host directory (0 = A).
int ProcessDrive(const std::filesystem::path& host_dir) {
  const int drive = platform::map_process_drive(host_dir.string());
  if (drive < 0) throw ToolError("no drive letter is free for " + host_dir.string());
  return drive;
}

}  // namespace

std::string DosJoin(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + "\\" + name;
}

PostOfficePaths OpenPostOffice(const std::filesystem::path& host_dir) {
  namespace fs = std::filesystem;
  PostOfficePaths paths;
  std::error_code error;
  const bool on_server = IsServerUrl(host_dir.string());
  paths.host_dir = on_server ? fs::path(NormalizedServerUrl(host_dir.string())) : fs::canonical(host_dir, error);
  if (error || (!on_server && !fs::is_directory(paths.host_dir, error)))
    throw ToolError("no post office in " + host_dir.string() + ": no such directory");
  const int cnf_drive = ProcessDrive(paths.host_dir);
  paths.process_drives.push_back(cnf_drive);
  paths.cnf_dir = std::string(1, static_cast<char>('A' + cnf_drive)) + ":";
  if (on_server) {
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
  paths.mail_dir_names_drive = ulmex::ParseIs99Cnf(text, '?').mail_dir == paths.config.mail_dir;
  const std::string cnf_name = (host_dir / "is99.cnf").string();
  if (!paths.config.has_node_id || !paths.config.has_mail_dir) throw ToolError(cnf_name + " lacks IDMAIL or MAILDIR");
  const std::string& mail_dir = paths.config.mail_dir;
  if (mail_dir.size() < 2 || mail_dir[1] != ':') throw ToolError("MAILDIR=" + mail_dir + " of " + cnf_name + " names no drive");
  std::string below_drive = mail_dir.substr(2);
  while (!below_drive.empty() && below_drive.front() == '\\') below_drive.erase(0, 1);

  // The nearest directory first: DIR itself may be the drive's root.
  std::vector<fs::path> roots;
  if (on_server) {
    for (const std::string& dir : ServerDirectoriesUpFrom(paths.host_dir.string())) roots.emplace_back(dir);
  } else {
    for (fs::path dir = paths.host_dir;; dir = dir.parent_path()) {
      roots.push_back(dir);
      if (dir == dir.root_path()) break;
    }
  }
  for (const fs::path& drive_root : roots) {
    const bool own = drive_root == paths.host_dir;
    const int drive = own ? cnf_drive : ProcessDrive(drive_root);
    const std::string letter(1, static_cast<char>('A' + drive));
    const platform::ResolvedPath found = platform::resolve_dos_path(letter + ":\\" + below_drive);
    if (found.exists && found.is_directory && DosExists(DosJoin(found.dos, "MAIL.BOX"))) {
      paths.mail_dir = found.dos;
      paths.host_mail_dir = found.host;
      paths.host_mail_drive = drive_root;
      if (!own) paths.process_drives.push_back(drive);
      return paths;
    }
    if (!own) platform::unmap_process_drive(drive);
  }
  ReleaseDrives(paths);
  throw ToolError("cannot reach MAILDIR=" + mail_dir + " of " + cnf_name + ": no directory " + below_drive +
                  " holding MAIL.BOX lies below " + host_dir.string() + " or a directory above it");
}

void ReleaseDrives(PostOfficePaths& paths) {
  for (int drive : paths.process_drives) platform::unmap_process_drive(drive);
  paths.process_drives.clear();
  paths.cnf_dir.clear();
  paths.mail_dir.clear();
}

std::string CheckedUserName(const std::string& name) {
  const std::string upper = Upper(name);
  if (upper.empty() || upper.size() > 7 || !AllOf(upper, "_-"))
    throw ToolError("a user name has 1 to 7 Latin letters, digits, '_' or '-': " + name);
  if (upper == kBroadcastName || upper == "MAIL")
    throw ToolError(upper + " is the name of a box of the post office itself");
  return upper;
}

std::string CheckedNodeName(const std::string& name) {
  const std::string upper = Upper(name);
  if (upper.size() != 3 || !AllOf(upper, "")) throw ToolError("a node name has exactly 3 Latin letters or digits: " + name);
  return upper;
}

void CheckPassword(const std::string& password) {
  if (password.empty() || password.size() > 9) throw ToolError("a password has 1 to 9 characters");
  for (char c : password)
    if (c <= ' ' || c > '~') throw ToolError("a password has printable Latin characters without blanks");
}

void CheckDate(const std::string& date) {
  const auto bad = [&] { return ToolError("not a date YYYYMMDD: " + date); };
  if (date.size() != 8 || !AllOf(date, "")) throw bad();
  for (char c : date)
    if (!std::isdigit(static_cast<unsigned char>(c))) throw bad();
  const std::chrono::year_month_day ymd{std::chrono::year(std::stoi(date.substr(0, 4))),
                                         std::chrono::month(static_cast<unsigned>(std::stoi(date.substr(4, 2)))),
                                         std::chrono::day(static_cast<unsigned>(std::stoi(date.substr(6, 2))))};
  if (!ymd.ok() || static_cast<int>(ymd.year()) < 1980) throw bad();
}

}  // namespace po

// ulmex-po workstation --user NAME --password P --post-office DIR --local DIR
//
// Configures the workstation named by ULMEX_ROOT: the post office's drive in drives.ini
// (the letter MAILDIR names, so that every workstation sees the same paths), WIN.INI
// [QZWMail] MailINI, and C:\QZWMAIL\qzwmail.ini with the user, the password (where the
// library reads it; the file is kept readable by its owner only) and the directories.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "platform/profile.h"
#include "tools/common/command_line.h"
#include "tools/po/commands.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/drive_mapping.h"
#include "tools/po/post_office_layout.h"
#include "tools/po/registry_table.h"

namespace po {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMailIniDir = "C:\\QZWMAIL";

// Maps the drive letter of MAILDIR to the directory that makes MAILDIR the post office's
// MAIL directory, unless this workstation maps that letter already.
void MapPostOfficeDrive(const fs::path& po_dir) {
  std::error_code error;
  const fs::path po = fs::canonical(po_dir, error);
  if (error) throw ToolError("no post office in " + po_dir.string() + ": no such directory");
  // is99.cnf is read through a drive of this process's own, given back before any letter is
  // chosen for the configuration.
  auto po_dos = platform::host_to_dos(po.string());
  const int own_drive = po_dos ? -1 : platform::map_process_drive(po.string());
  if (!po_dos) po_dos = platform::host_to_dos(po.string());
  std::string text;
  std::optional<std::string> failure;
  if (!po_dos) {
    failure = "no drive letter is free";
  } else if (const std::string cnf_dos = DosJoin(*po_dos, "is99.cnf"); !DosExists(cnf_dos)) {
    failure = "is99.cnf is missing";
  } else {
    for (char c : ReadDosFile(cnf_dos))
      if (c != '\r') text += c;
  }
  if (own_drive >= 0) platform::unmap_process_drive(own_drive);
  if (failure) throw ToolError("no post office in " + po_dir.string() + ": " + *failure);
  const ulmex::Is99Config config = ulmex::ParseIs99Cnf(text, (*po_dos)[0]);
  const std::string& mail_dir = config.mail_dir;
  if (mail_dir.size() < 3 || mail_dir[1] != ':' || mail_dir[2] != '\\') throw ToolError("MAILDIR " + mail_dir + " names no drive");
  const char letter = mail_dir[0];
  if (!DriveRoot(letter).empty()) return;
  // MAILDIR is X:\A\B; the post office's own MAIL directory is po_dir/MAIL, so X is the
  // directory above it by as many levels as MAILDIR has below its root.
  fs::path root = fs::canonical(po_dir) / "MAIL";
  for (char c : mail_dir.substr(3))
    if (c == '\\') root = root.parent_path();
  if (mail_dir.size() > 3) root = root.parent_path();
  MapDrive(letter, root);
}

// The library's ini file, created readable and writable by its owner only: it holds the
// password. The platform's profile writes keep the mode of the file they replace.
std::string PrepareMailIni() {
  EnsureDosDirectory(kMailIniDir);
  const std::string ini = DosJoin(kMailIniDir, "qzwmail.ini");
  // Made private while still empty; the library's writes keep the mode.
  const int handle = platform::sopen(ini.c_str(), O_WRONLY | O_CREAT, SH_DENYRW);
  if (handle < 0) throw ToolError("cannot create " + ini + " (error " + std::to_string(platform::dos_errno()) + ")");
  const bool made_private = platform::make_owner_only(handle) == 0;
  platform::close(handle);
  if (!made_private) throw ToolError("cannot make " + ini + " private");
  return ini;
}

void WriteKey(const char* section, const char* key, const char* value, const std::string& ini) {
  if (!platform::WritePrivateProfileString(section, key, value, ini.c_str()))
    throw ToolError(std::string("cannot write ") + key + " to " + ini);
}

}  // namespace

int RunWorkstation(const Args& args) {
  const tools::CommandLine line(args, {.with_value = {"--user", "--password", "--post-office", "--local"}, .flags = {}, .repeatable = {}});
  line.expect_operands(0, "no operands, only options");
  const std::string name = CheckedUserName(line.required("--user"));
  const std::string password = line.required("--password");
  CheckPassword(password);
  const fs::path po_dir = line.required("--post-office");
  const fs::path local_dir = line.required("--local");

  MapPostOfficeDrive(po_dir);
  const PostOfficePaths paths = OpenPostOffice(po_dir);
  // A letter this workstation had mapped before for something else would send its mail there.
  std::error_code error;
  if (fs::exists(po_dir / "MAIL") && !fs::equivalent(HostPathOf(paths.mail_dir), po_dir / "MAIL", error))
    throw ToolError("MAILDIR=" + paths.mail_dir + " is another directory on this workstation; its drive " +
                    paths.mail_dir.substr(0, 2) + " is mapped elsewhere in drives.ini");
  RegistryTable table(paths.freg_dbf());
  const RegistryUser* user = table.FindLive(name);
  if (!user) throw ToolError("no user " + name + " in " + paths.freg_dbf());
  if (!PasswordMatches(user->password_field, password)) throw ToolError("the password does not match the registry's for " + name);

  fs::create_directories(local_dir);
  const std::string local = DosPathOf(local_dir);
  EnsureDosDirectory(DosJoin(local, "MAILFIL"));
  EnsureDosFile(DosJoin(local, "LOCAL.BOX"));
  EnsureDosFile(DosJoin(local, "LMAIL.BOX"));

  const std::string ini = PrepareMailIni();
  const std::string cnf_dir = paths.cnf_dir.size() == 2 ? paths.cnf_dir + "\\" : paths.cnf_dir;
  WriteKey("QZWMail", "LocalMailDir", local.c_str(), ini);
  WriteKey("QZWMail", "Name", name.c_str(), ini);
  WriteKey("QZWMail", "Host", paths.config.node_id.c_str(), ini);
  WriteKey("QZWMail", "PName", password.c_str(), ini);
  WriteKey("QZWMail", "IsCnfDir", cnf_dir.c_str(), ini);
  // The record found for another user would only cost a scan, but it is not this user's.
  platform::WritePrivateProfileString("QZWMail", "Record", nullptr, ini.c_str());
  if (!platform::WriteProfileString("QZWMail", "MailINI", kMailIniDir)) throw ToolError("cannot write WIN.INI");

  std::printf("workstation %s: user %s.%s, post office %s, local mail %s, settings %s\n",
              platform::machine_root().c_str(), name.c_str(), paths.config.node_id.c_str(), cnf_dir.c_str(),
              local.c_str(), ini.c_str());
  return 0;
}

}  // namespace po

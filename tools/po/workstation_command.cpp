// ulmex-po workstation --user NAME [--password P] --post-office DIR --local DIR
//
// Configures the workstation named by ULMEX_ROOT: the post office's drive in drives.ini
// (the letter MAILDIR names, so that every workstation sees the same paths), WIN.INI
// [QZWMail] MailINI, and C:\QZWMAIL\qzwmail.ini with the user, the password (where the
// library reads it; the file is kept readable by its owner only) and the directories.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "platform/profile.h"
#include "tools/common/command_line.h"
#include "tools/po/commands.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/drive_mapping.h"
#include "tools/po/password_source.h"
#include "tools/po/post_office_layout.h"
#include "tools/po/registry_table.h"
#include "tools/po/server_directories.h"

namespace po {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMailIniDir = "C:\\QZWMAIL";

// Maps MAILDIR's drive letter in this workstation's drives.ini to the directory it stands
// for, unless the letter is mapped already; then it must lead to the same MAILDIR.
void MapPostOfficeDrive(const PostOfficePaths& paths) {
  const std::string& mail_dir = paths.config.mail_dir;
  if (!paths.mail_dir_names_drive) throw ToolError("MAILDIR " + mail_dir + " names no drive");
  const char letter = mail_dir[0];
  // A copy of a post office whose MAILDIR still names the original's folder: a drive made
  // for it would lead the workstation to the original.
  if (paths.host_mail_drive.empty())
    throw ToolError("MAILDIR=" + mail_dir + " of is99.cnf names another folder than " + paths.host_dir.string() +
                    ": correct MAILDIR in is99.cnf first");
  if (DriveRoot(letter).empty()) MapDrive(letter, paths.host_mail_drive);
  std::string host;
  std::error_code error;
  // A letter this workstation had mapped before for something else would send its mail there.
  if (platform::dos_to_host(mail_dir, host) != 0 ||
      !(IsServerUrl(host) ? SameServerDirectory(host, paths.host_mail_dir.string()) : fs::equivalent(host, paths.host_mail_dir, error)))
    throw ToolError("MAILDIR=" + mail_dir + " is another directory on this workstation; its drive " +
                    mail_dir.substr(0, 2) + " is mapped elsewhere in drives.ini");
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
  const fs::path po_dir = line.required("--post-office");
  const fs::path local_dir = line.required("--local");
  const std::string password = PasswordOf(line, name, false);
  CheckPassword(password);

  PostOfficePaths paths = OpenPostOffice(po_dir);
  {
    const RegistryTable table(paths.freg_dbf(), RegistryTable::Access::kRead);
    const RegistryUser* user = table.FindLive(name);
    if (!user) throw ToolError("no user " + name + " in " + (paths.host_dir / "freg.dbf").string());
    if (!PasswordMatches(user->password_field, password))
      throw ToolError("the password does not match the registry's for " + name);
    if (DatePassed(user->valid_until))
      std::fprintf(stderr, "ulmex-po: warning: the user %s expired on %s: the post office refuses the log-on until "
                   "the registry gives a later date\n", name.c_str(), user->valid_until.c_str());
  }
  // From here on the paths are the workstation's own, through its drives.ini.
  ReleaseDrives(paths);
  MapPostOfficeDrive(paths);
  const std::string cnf_dir = DosPathOf(paths.host_dir);

  fs::create_directories(local_dir);
  const std::string local = DosPathOf(local_dir);
  EnsureDosDirectory(DosJoin(local, "MAILFIL"));
  EnsureDosFile(DosJoin(local, "LOCAL.BOX"));
  EnsureDosFile(DosJoin(local, "LMAIL.BOX"));

  const std::string ini = PrepareMailIni();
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

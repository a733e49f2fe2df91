// Where the files of a post office lie, as the admin tool lays it out and finds it again:
//
//   DIR\is99.cnf, DIR\freg.dbf          the configuration directory (IsCnfDir)
//   DIR\MAIL\                           MAILDIR: MAIL.BOX, date.rec, FILES.REC, VSEM.BOX,
//                                       a .BOX per user and per connected node
//   DIR\MAIL\MAILFIL\                   stored files m<nnnnnn>.fil
//
// and the rules for the names that become file names there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "formats/is99_cnf.h"

namespace po {

constexpr const char* kBroadcastName = "VSEM";

struct PostOfficePaths {
  std::string cnf_dir;   // DOS path of DIR in this process
  std::string mail_dir;  // DOS path of the host directory MAILDIR names, in this process
  ulmex::Is99Config config;           // as is99.cnf says (config.mail_dir as written there)
  std::filesystem::path host_dir;     // DIR
  std::filesystem::path host_mail_dir;
  // The host directory that MAILDIR's drive letter stands for: host_mail_dir is this
  // directory followed by MAILDIR's path below its drive.
  // Empty when MAILDIR was found below DIR but as written names another folder (a copy).
  std::filesystem::path host_mail_drive;
  bool mail_dir_names_drive = true;   // false for "MAILDIR=\\A": the drive of is99.cnf
  std::vector<int> process_drives;    // the drives mapped for this process to reach them
  std::string is99_cnf() const { return cnf_dir + "\\is99.cnf"; }
  std::string freg_dbf() const { return cnf_dir + "\\freg.dbf"; }
  std::string box(const std::string& name) const { return mail_dir + "\\" + name + ".BOX"; }
  std::string mail_box() const { return mail_dir + "\\MAIL.BOX"; }
  std::string stored_files() const { return mail_dir + "\\MAILFIL"; }
};

// Joins a DOS directory and a name with one backslash.
std::string DosJoin(const std::string& dir, const std::string& name);
// Reads is99.cnf of an existing post office in the host directory DIR and finds its MAILDIR
// from DIR alone, whatever the drive letters of the machine root map: MAILDIR "X:\A\B" is
// the directory holding MAIL.BOX that is A/B, else B, else DIR itself below DIR (names in
// any case): a copy of a post office works on its own files. Only when none is, it is A/B
// below the nearest directory above DIR, which then is what X: stands for, and stderr says
// so; as it does for a MAILDIR below DIR whose folders as written are not DIR's. Both are reached through drives of this
// process only; drives.ini is not touched. ToolError when is99.cnf is missing or lacks
// IDMAIL or MAILDIR, or when no such MAILDIR is found.
PostOfficePaths OpenPostOffice(const std::filesystem::path& host_dir);
// Gives back the drives OpenPostOffice mapped; cnf_dir and mail_dir are void after it.
void ReleaseDrives(PostOfficePaths& paths);

// Values given on the command line; a malformed one is a usage error (status 2).
// A user's mail name in capitals: 1 to 7 Latin letters, digits, "_" or "-"; ToolError for
// the names of the post office's own boxes.
std::string CheckedUserName(const std::string& name);
// A node name in capitals: exactly 3 Latin letters or digits.
std::string CheckedNodeName(const std::string& name);
// A password the workstations can match: 1 to 9 printable Latin characters without blanks.
void CheckPassword(const std::string& password);
// YYYYMMDD of a real date.
void CheckDate(const std::string& date);
// Whether the day YYYYMMDD is over, by this machine's local date: a user valid until then can
// no longer log on (the workstations compare the same way).
bool DatePassed(const std::string& date);

}  // namespace po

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

#include "ulmex/core/is99_cnf.h"

namespace po {

constexpr const char* kBroadcastName = "VSEM";

struct PostOfficePaths {
  std::string cnf_dir;   // DOS path of DIR
  std::string mail_dir;  // DOS path of MAILDIR
  ulmex::Is99Config config;
  std::string is99_cnf() const { return cnf_dir + "\\is99.cnf"; }
  std::string freg_dbf() const { return cnf_dir + "\\freg.dbf"; }
  std::string box(const std::string& name) const { return mail_dir + "\\" + name + ".BOX"; }
  std::string mail_box() const { return mail_dir + "\\MAIL.BOX"; }
  std::string stored_files() const { return mail_dir + "\\MAILFIL"; }
};

// Joins a DOS directory and a name with one backslash.
std::string DosJoin(const std::string& dir, const std::string& name);
// Reads is99.cnf of an existing post office in the host directory; ToolError when it is
// missing or lacks IDMAIL or MAILDIR, or when MAILDIR is not reachable from this machine.
PostOfficePaths OpenPostOffice(const std::filesystem::path& host_dir);

// A user's mail name in capitals: 1 to 7 Latin letters, digits, "_" or "-"; ToolError otherwise.
std::string CheckedUserName(const std::string& name);
// A node name in capitals: exactly 3 Latin letters or digits.
std::string CheckedNodeName(const std::string& name);
// A password the workstations can match: 1 to 9 printable characters without blanks.
void CheckPassword(const std::string& password);
// YYYYMMDD of a real date.
void CheckDate(const std::string& date);

}  // namespace po

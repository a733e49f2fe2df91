// The library's settings, read once per load from its ini file qzwmail.ini (sections
// [QZWMail] and [ArcParam]) and from is99.cnf, and read by every other part of the library.
// Texts are in the Windows code page as the ini file holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ulmex {

// Widths of the identity values (characters, without the terminating zero).
constexpr size_t kUserNameMax = 9;
constexpr size_t kHostMax = 3;
constexpr size_t kPasswordMax = 19;

// [ArcParam]: how envelope files are packed.
struct ArcSettings {
  int arc = 1;                                            // 0: files are never packed
  std::string pack_par = "-wSH";                          // kept, unused
  std::string unpack_par = "-o";                          // kept, unused
  std::string arc_ext = "ARC;ARJ;ICE;LHA;LZH;ZIP;ZOO;HI;";  // upper case; extensions not packed
  uint32_t arc_min = 512;                                 // bytes below which a file is not packed
  int ext_pack = 0;                                       // kept, unused
  int ext_unpack = 0;                                     // kept, unused
  // ARCRATIO: the files of a received letter may unpack to at most this many times the
  // letter's own size (deflate reaches about 1032), so that a small archive cannot fill
  // the disk.
  uint32_t unpack_ratio = 1100;
};

struct MailSettings {
  std::optional<std::string> local_mail_dir;        // [QZWMail] LocalMailDir
  std::optional<std::string> local_file_dir;        // LocalMailDir + "\MAILFIL"
  std::string user_name;                            // [QZWMail] Name, trimmed, capitals
  std::string host;                                 // [QZWMail] Host, then IDMAIL of is99.cnf
  std::string password;                             // [QZWMail] PName, trimmed, capitals
  std::optional<std::string> cnf_dir;               // [QZWMail] IsCnfDir: is99.cnf, freg.dbf
  std::optional<std::string> post_office_dir;       // MAILDIR of is99.cnf
  std::optional<std::string> post_office_file_dir;  // MAILDIR + "\MAILFIL"
  ArcSettings arc;
};

const MailSettings& TheMailSettings();
// A fresh load: nothing read (the ini path included).
void ResetMailSettings();
// For tests and the parts that set values read elsewhere.
MailSettings& MutableMailSettings();

}  // namespace ulmex

/*
 * Checks, reads and writes the post office's mail domain file, reads a full name from the user
 * registry, and finds the workstation's post office from its settings. FindWorkstationPostOffice
 * follows a chain: the profile names the directory of qzwmail.ini, that file names the
 * configuration directory, and is99.cnf there gives the node and mail directory. ReadMailDomain
 * then adds the domain from the same directory. Paths are DOS paths until ReadDosFile or
 * WriteMailDomain turns them into host paths.
 */
#include "tools/common/mail_domain.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/dos_paths.h"
#include "platform/profile.h"
#include "formats/dbf_file.h"
#include "formats/is99_cnf.h"

namespace tools {
namespace {

constexpr size_t kDomainMax = 200;

std::string Join(const std::string& dir, const std::string& name) {
  // A separator is added only when dir does not already end in a backslash, so "C:\\" and "C:\\PO"
  // both join cleanly.
  return dir + (!dir.empty() && dir.back() == '\\' ? "" : "\\") + name;
}

// The whole of a small file of the workstation's drives, or none.
std::optional<std::string> ReadDosFile(const std::string& dos_path) {
  std::string host;
  // A path that cannot be mapped to a host path counts as no file.
  if (platform::dos_to_host(dos_path, host) != 0) return std::nullopt;
  std::ifstream in(host, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::string> CheckedMailDomain(const std::string& text) {
  if (text.empty() || text.size() > kDomainMax) return std::nullopt;
  std::string domain;
  size_t label = 0;
  // The loop runs one step past the end, so the last label is checked like every label that ends
  // at a dot.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      // Fails on an empty label or one ending in '-': "a..b" stops at the second dot and "ab-.c"
      // at the first; domain.back() is read only when label is non-zero, so domain is not empty
      // there.
      if (label == 0 || domain.back() == '-') return std::nullopt;
      if (i < text.size()) domain += '.';
      label = 0;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '-') return std::nullopt;
    if (c == '-' && label == 0) return std::nullopt;
    // Letters are lowered one by one, so "Mail.Example-1.ORG" yields "mail.example-1.org".
    domain += static_cast<char>(std::tolower(c));
    ++label;
  }
  return domain;
}

std::optional<std::string> ReadMailDomain(const std::string& cnf_dos_dir) {
  // An existing name is found in any letter case.
  const std::optional<std::string> text = ReadDosFile(Join(cnf_dos_dir, kMailDomainFile));
  if (!text) return std::nullopt;
  // Only the first line counts; a file with no line end is taken whole.
  std::string line = text->substr(0, text->find_first_of("\r\n"));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return CheckedMailDomain(line);
}

void WriteMailDomain(const std::string& cnf_dos_dir, const std::string& domain) {
  std::string host;
  // A bare drive such as "C:" gets a backslash so it names the root of the drive.
  const std::string dir = cnf_dos_dir.size() == 2 && cnf_dos_dir[1] == ':' ? cnf_dos_dir + "\\" : cnf_dos_dir;
  if (platform::dos_to_host(dir, host) != 0) throw std::runtime_error("cannot reach " + cnf_dos_dir);
  host += (!host.empty() && host.back() == '/' ? "" : "/") + std::string(kMailDomainFile);
  if (domain.empty()) {
    // An empty domain removes the file; the result of remove is not looked at.
    std::remove(host.c_str());
    return;
  }
  // The domain is written to a ".new" file beside the target first, so the old file is replaced
  // only by a file that was written in full.
  const std::string aside = host + ".new";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << domain << "\r\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + aside);
  }
  if (std::rename(aside.c_str(), host.c_str()) != 0) {
    // If the rename fails, the aside file is removed before throwing.
    std::remove(aside.c_str());
    throw std::runtime_error("cannot write " + host);
  }
}

std::optional<std::string> RegistryFullName(const WorkstationPostOffice& po, const std::string& user) {
  // The registry's fields: 1 name, 3 full name, 4 system ("99" for mail users).
  constexpr int kName = 1, kFullName = 3, kSystem = 4;
  ulmex::DbfFile table(Join(po.cnf_dir, "freg.dbf").c_str());
  if (!table.open_flag() || table.field_count() < kSystem) return std::nullopt;
  auto trimmed = [](std::string text) {
    // Fields are cut at the first NUL and stripped of trailing blanks.
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  std::string wanted = user;
  // Both the wanted name and each registry name are upper-cased in ASCII only, so bytes of code
  // page 866 are compared as they are.
  for (char& c : wanted)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  ulmex::DbfRecord record;
  for (bool more = table.FindFirst(kSystem, "99", record, 0); more; more = table.FindNext(record)) {
    std::string name = trimmed(table.GetField(kName, record));
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Only the first seven characters of the registry name are compared with the wanted name.
    if (name.substr(0, 7) != wanted) continue;
    const std::string full = trimmed(table.GetField(kFullName, record));
    // The first matching record decides: an empty full name gives none, and the search does not go
    // on.
    if (full.empty()) return std::nullopt;
    return full;
  }
  return std::nullopt;
}

std::optional<WorkstationPostOffice> FindWorkstationPostOffice() {
  char mail_ini_dir[256] = {};
  // The size passed is one less than the buffer, so the last byte stays zero.
  platform::GetProfileString("QZWMail", "MailINI", "", mail_ini_dir, sizeof mail_ini_dir - 1);
  if (mail_ini_dir[0] == '\0') return std::nullopt;
  const std::string ini = Join(mail_ini_dir, "qzwmail.ini");
  char cnf_dir[256] = {};
  platform::GetPrivateProfileString("QZWMail", "IsCnfDir", "", cnf_dir, sizeof cnf_dir - 1, ini.c_str());
  std::string cnf = cnf_dir;
  while (!cnf.empty() && cnf.back() == ' ') cnf.pop_back();
  if (cnf.empty()) return std::nullopt;
  const std::optional<std::string> text = ReadDosFile(Join(cnf, "is99.cnf"));
  if (!text) return std::nullopt;
  std::string lines;
  for (char c : *text)
    if (c != '\r') lines += c;
  // The drive letter of the configuration path is passed to the parser, and 'C' when the path has
  // none.
  const ulmex::Is99Config config = ulmex::ParseIs99Cnf(lines, cnf.size() > 1 && cnf[1] == ':' ? cnf[0] : 'C');
  if (!config.has_node_id || !config.has_mail_dir) return std::nullopt;
  WorkstationPostOffice po{cnf, config.mail_dir, config.node_id, ReadMailDomain(cnf)};
  return po;
}

}  // namespace tools

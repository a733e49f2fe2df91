// The post office's place among Internet addresses: its mail domain, kept in MAILDOM.CNF
// beside is99.cnf (one line, the domain; other clients do not read it), and what a
// workstation needs to find it: the configuration directory its qzwmail.ini names, and
// the node and MAILDIR of that post office's is99.cnf.
#pragma once

#include <optional>
#include <string>

namespace tools {

inline constexpr const char* kMailDomainFile = "MAILDOM.CNF";

// A domain as Internet mail writes it: labels of Latin letters, digits and "-" (not at the
// ends of a label), joined by "."; at most 200 characters. Returned in lower case;
// std::nullopt when the text is not such a domain.
std::optional<std::string> CheckedMailDomain(const std::string& text);

// The domain kept in the configuration directory (a DOS path), or none: no file, or a file
// that does not hold a domain.
std::optional<std::string> ReadMailDomain(const std::string& cnf_dos_dir);
// Writes the domain (already checked) into the configuration directory: a new file that
// replaces the old one whole (written aside, then renamed). An empty domain removes it.
// Throws std::runtime_error when it cannot be written.
void WriteMailDomain(const std::string& cnf_dos_dir, const std::string& domain);

struct WorkstationPostOffice {
  std::string cnf_dir;   // DOS path of the configuration directory (IsCnfDir)
  std::string mail_dir;  // DOS path of MAILDIR
  std::string node;      // IDMAIL, capitals
  std::optional<std::string> domain;
};

// The full name the user registry (freg.dbf, field 3) gives a mail user of the post office,
// in code page 866 without trailing blanks; none when the registry has none or cannot be read.
std::optional<std::string> RegistryFullName(const WorkstationPostOffice& po, const std::string& user);

// The post office of the workstation named by ULMEX_ROOT, as its settings name it; none
// when the settings or is99.cnf cannot be read.
std::optional<WorkstationPostOffice> FindWorkstationPostOffice();

}  // namespace tools

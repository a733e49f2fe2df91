#include "tools/po/post_office_layout.h"

#include <cctype>
#include <chrono>

#include "tools/po/dos_file_access.h"
#include "platform/dos_paths.h"
#include "tools/po/drive_mapping.h"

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

}  // namespace

std::string DosJoin(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + "\\" + name;
}

PostOfficePaths OpenPostOffice(const std::filesystem::path& host_dir) {
  PostOfficePaths paths;
  paths.cnf_dir = DosPathOf(host_dir);
  if (paths.cnf_dir.size() == 3) paths.cnf_dir.pop_back();  // "F:\" -> "F:", so joins give "F:\x"
  const std::string cnf = paths.is99_cnf();
  if (!DosExists(cnf)) throw ToolError("no post office in " + host_dir.string() + ": is99.cnf is missing");
  paths.config = ulmex::ParseIs99Cnf(TextModeView(ReadDosFile(cnf)), paths.cnf_dir[0]);
  if (!paths.config.has_node_id || !paths.config.has_mail_dir)
    throw ToolError(cnf + " lacks IDMAIL or MAILDIR");
  paths.mail_dir = paths.config.mail_dir;
  const auto resolved = platform::resolve_dos_path(paths.mail_dir);
  if (!resolved.exists || !resolved.is_directory)
    throw ToolError("MAILDIR=" + paths.mail_dir + " of " + cnf + " is not reachable on this machine");
  return paths;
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

/*
 * Converts between post-office addresses of the form NAME.NODE and Internet addresses.
 * InternetAddress returns an external addressee's part after "\" in lower case. Otherwise it
 * lowercases the name, replaces characters other than letters, digits, "_" and "-" with "_", and
 * appends the node and the optional mail domain. PostOfficeAddress goes the other way, only for a
 * local part of up to kNameMax such characters and a node of up to kNodeLength letters or digits,
 * given bare or followed by the domain, and returns the result in capitals.
 */
#include "tools/cli/internet/internet_addresses.h"

#include <cctype>

namespace cli::internet {
namespace {

// The longest local part PostOfficeAddress accepts, so "abcdefgh@aaa" is refused.
constexpr size_t kNameMax = 7;
constexpr size_t kNodeLength = 3;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsMailNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

bool IsNode(const std::string& text) {
  if (text.empty() || text.size() > kNodeLength) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::optional<std::string> ExternalPart(const std::string& post_office_address) {
  const size_t backslash = post_office_address.find('\\');
  if (backslash == std::string::npos) return std::nullopt;
  return post_office_address.substr(backslash + 1);
}

std::string InternetAddress(const std::string& post_office_address, const MailNaming& naming) {
  // The post office keeps external addresses in capitals; mail is written in lower case.
  if (std::optional<std::string> external = ExternalPart(post_office_address)) return Lower(*external);
  const size_t dot = post_office_address.find('.');
  std::string name = post_office_address.substr(0, dot);
  // Without a dot the whole text is the name and the own node is used: "IVANOV" gives the name
  // IVANOV on naming.node.
  std::string node = dot == std::string::npos ? naming.node : post_office_address.substr(dot + 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!node.empty() && node.back() == ' ') node.pop_back();
  // A node made only of spaces, as in "IVANOV.   ", also falls back to the own node.
  if (node.empty()) node = naming.node;
  std::string local;
  // Each character outside the allowed set becomes "_", so "O'NEIL" gives "o_neil"; an empty name
  // gives "_".
  for (char c : Lower(name)) local += IsMailNameChar(c) ? c : '_';
  if (local.empty()) local = "_";
  std::string domain = Lower(node);
  if (naming.domain) domain += "." + *naming.domain;
  return local + "@" + domain;
}

std::optional<std::string> PostOfficeAddress(const std::string& internet_address, const MailNaming& naming) {
  // The split is at the last "@", so a local part that holds "@" then fails the character check
  // below.
  const size_t at = internet_address.rfind('@');
  if (at == std::string::npos || at == 0) return std::nullopt;
  const std::string local = internet_address.substr(0, at);
  const std::string domain = Lower(internet_address.substr(at + 1));
  if (local.size() > kNameMax) return std::nullopt;
  for (char c : local)
    if (!IsMailNameChar(c)) return std::nullopt;
  std::string node;
  if (IsNode(domain)) {
    node = domain;
  } else if (naming.domain) {
    const std::string suffix = "." + *naming.domain;
    // A domain equal to the suffix alone would leave no node and is refused; "aaa.other.org" does
    // not end in the suffix and is refused too.
    if (domain.size() <= suffix.size() || domain.compare(domain.size() - suffix.size(), suffix.size(), suffix) != 0)
      return std::nullopt;
    node = domain.substr(0, domain.size() - suffix.size());
    if (!IsNode(node)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return Upper(local) + "." + Upper(node);
}

}  // namespace cli::internet

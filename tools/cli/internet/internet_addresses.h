// Post-office addresses as Internet addresses and back. NAME.NODE is name@node, and with a
// mail domain also name@node.DOMAIN (both in any letter case); an external addressee
// (GATEWAY.NODE\address) is its own Internet address.
#pragma once

#include <optional>
#include <string>

namespace cli::internet {

struct MailNaming {
  std::string node;                   // the post office's own node, capitals
  std::optional<std::string> domain;  // its mail domain, lower case
};

// "IVANOV.AAA" -> "ivanov@aaa.example.org" (or "ivanov@aaa" without a domain);
// "INET.AAA\john@example.org" -> "john@example.org". Texts in UTF-8.
std::string InternetAddress(const std::string& post_office_address, const MailNaming& naming);

// "Ivanov@AAA", "ivanov@aaa.example.org" -> "IVANOV.AAA": an address of the post office's
// form, for any node; none for every other address.
std::optional<std::string> PostOfficeAddress(const std::string& internet_address, const MailNaming& naming);

// The part after the first "\" of GATEWAY.NODE\address, or none.
std::optional<std::string> ExternalPart(const std::string& post_office_address);

}  // namespace cli::internet

// One message handed to an SMTP server for one recipient, through libcurl: STARTTLS unless
// the settings turn it off, AUTH when they give a user. The server's answer tells whether
// the recipient was accepted, refused for now (4xx, or the server not reached) or for good
// (5xx).
#pragma once

#include <string>

namespace cli::internet {

struct SmtpServer {
  std::string url;       // smtp://host:port, or smtps://host:port (TLS from the start)
  bool starttls = true;  // demand STARTTLS on smtp://
  std::string user;      // AUTH when not empty
  std::string password;
  long timeout_seconds = 300;
};

enum class SmtpOutcome { kAccepted, kTemporary, kPermanent };

struct SmtpResult {
  SmtpOutcome outcome = SmtpOutcome::kTemporary;
  std::string answer;  // the server's last answer, or why it was not reached
};

// Sends the message in `message_file` (CR LF lines) from `from` to `recipient`.
SmtpResult RelayMessage(const SmtpServer& server, const std::string& message_file, const std::string& from,
                        const std::string& recipient);

}  // namespace cli::internet

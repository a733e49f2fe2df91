// The settings of a gateway, a file of "key = value" lines ("#" starts a comment). It holds
// the smart host's password, so it must be readable by its owner only: the gateway refuses
// a file that others may read or write, or that belongs to another user.
//
//   smtp = smtp://mail.example.org:587   the smart host (smtps:// for TLS from the start)
//   starttls = yes                       "no" sends in the clear (a server on loopback)
//   user = gateway                       AUTH, with password
//   password = ...
//   envelope_from = bounces@example.org  MAIL FROM for every message (default: the sender)
//   spool = /var/spool/ulmex-gateway     messages on their way (default: beside this file)
//   retry = 60                           seconds before the first retry; each next one waits
//                                        twice as long, at most an hour
//   give_up = 432000                     seconds after which a recipient still refused for
//                                        now counts as refused (default five days)
//   poll = 30                            seconds between two looks into the box
#pragma once

#include <string>

#include "tools/cli/internet/smtp_relay.h"

namespace cli::internet {

struct GatewaySettings {
  SmtpServer server;
  std::string envelope_from;
  std::string spool;
  long retry_seconds = 60;
  long give_up_seconds = 5L * 24 * 3600;
  long poll_seconds = 30;
};

// Throws std::runtime_error naming the file and what is wrong.
GatewaySettings ReadGatewaySettings(const std::string& path);

}  // namespace cli::internet

// is99.cnf, the post office's configuration: the node of this workstation, the root of the
// post office, and the nodes mail is routed to. A DOS text file of "KEYWORD=value" lines,
// read in text mode; keywords and values in either case, kept in capitals:
//
//   IDMAIL=AAA            this node (3 characters)
//   MAILDIR=F:\POST       root of the post office; "\POST" takes the drive of is99.cnf
//   NUMDAYSTORE=30        days to keep (0 or no number keeps 30)
//   CONNECTMAIL=BBB       a node connected directly
//   DISCONMAIL=CCC (BBB)  a node reached through a connected node ("(" or "[")
//
// Lines are taken as a 100-byte line buffer takes them: at most 99 characters at a time, the
// rest of a longer line arrives as the next line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ulmex {

struct RemoteNode {
  std::string node;      // 3 characters
  uint16_t gateway = 0;  // index into the connected nodes
};

struct Is99Config {
  static constexpr size_t kMaxNodes = 1000;      // per list; further lines are ignored
  static constexpr size_t kMailDirSize = 100;    // the value is kept to 99 characters

  std::string node_id;                  // IDMAIL
  std::string mail_dir;                 // MAILDIR
  int16_t days_to_keep = 30;            // NUMDAYSTORE
  std::vector<std::string> connected;   // CONNECTMAIL, file order
  std::vector<RemoteNode> remote;       // DISCONMAIL, file order
  bool has_node_id = false;
  bool has_mail_dir = false;
};

// Reads the text of is99.cnf as text mode gives it (lines ending in LF). drive is the
// letter put before a MAILDIR that begins with "\" (the drive is99.cnf was read from).
Is99Config ParseIs99Cnf(std::string_view text, char drive);

// The text of an is99.cnf holding the configuration (LF line ends, for a text-mode write).
std::string FormatIs99Cnf(const Is99Config& config);

}  // namespace ulmex

// The gateway's spool: one directory per letter on its way out, holding the message as it
// goes over SMTP (message.eml, CR LF lines) and its state (state: the sender, the subject,
// and per recipient whether it is pending, delivered or refused, its tries and when it is
// tried next). An entry appears whole (made aside, then renamed) and its state is replaced
// whole, so a gateway killed at any point finds every letter again and sends no recipient
// twice once the server accepted it.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli::internet {

struct SpoolRecipient {
  enum class State { kPending, kDelivered, kRefused };
  State state = State::kPending;
  int tries = 0;
  std::time_t next_try = 0;
  std::string address;
  std::string answer;  // the server's last answer
};

struct SpoolEntry {
  std::string directory;
  std::string sender;      // the sender's mail name in the post office (UTF-8)
  std::string from;        // the sender's Internet address
  std::string subject;     // UTF-8
  std::string message_id;
  std::time_t since = 0;   // when the gateway took the letter
  std::vector<SpoolRecipient> recipients;
  std::string message_file() const { return directory + "/message.eml"; }
};

class GatewaySpool {
 public:
  // Creates the directory when missing (mode 0700). Throws std::runtime_error.
  explicit GatewaySpool(std::string directory);
  bool Has(const std::string& key) const;
  // A new entry: `write` fills the message file (an open descriptor); false with a reason.
  std::string Add(const std::string& key, SpoolEntry entry, const std::function<bool(int, std::string&)>& write);
  std::vector<SpoolEntry> Entries() const;
  // Replaces the entry's state; false when it could not be written.
  bool Save(const SpoolEntry& entry) const;
  void Remove(const SpoolEntry& entry) const;

 private:
  std::string directory_;
};

}  // namespace cli::internet

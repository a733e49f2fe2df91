// A Maildir (tmp, new, cur) that messages are delivered into the Maildir way: written into
// tmp, flushed to the disk, moved into new, and the directory flushed, so a message is in
// new whole or not at all. Every message carries a key in its file name (".ulmex_KEY.");
// mail programs keep the name when they move it into cur and add flags after ":2,", so a
// message once delivered is found again, and the same key is never delivered twice.
#pragma once

#include <functional>
#include <string>

namespace cli::internet {

class Maildir {
 public:
  // Creates the directory and its three sub-directories when missing. Throws
  // std::runtime_error when it cannot.
  explicit Maildir(const std::string& path);

  // Unless a message with this key is in new or cur already (then `already` is set),
  // writes one through `write` (given an open descriptor; false with a reason when it
  // failed) and delivers it. Returns an empty string, or why nothing was delivered. Programs
  // delivering into one Maildir at once take turns here (a lock on tmp/ulmex.lock), so one
  // key is delivered once.
  std::string DeliverOnce(const std::string& key, const std::function<bool(int fd, std::string& error)>& write,
                          bool& already);

 private:
  bool Has(const std::string& key) const;
  std::string Deliver(const std::string& key, const std::function<bool(int fd, std::string& error)>& write);

  std::string path_;
};

// A key for a file name made of any text: 16 hexadecimal digits.
std::string MaildirKey(const std::string& text);

}  // namespace cli::internet

// An Internet message read into what a letter of the post office holds: the subject
// decoded, the text (text/plain; text/html reduced to text when there is no plain part) in
// UTF-8, every other part a file under its own name (its path parts taken off), and the
// addresses of its header. The message is read from a file; parts are written out as they
// are decoded, so a large message costs disk, not memory.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/cli/internet/message_writer.h"

namespace cli::internet {

// The message cannot be read as one (not MIME, nested beyond reason, unreadable).
class MessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReadMessage {
  std::string subject;  // UTF-8
  std::string text;     // UTF-8, LF lines
  std::vector<MailAttachment> attachments;
  std::vector<MailParty> from, to, cc, bcc;
  std::string message_id;
};

// Most multipart levels a message may have.
inline constexpr int kMostMultipartLevels = 100;
// A text part larger than this goes as a file, not as the letter's text.
inline constexpr size_t kMostTextBytes = 4 * 1024 * 1024;

// Reads the message in `path`; the attachments are written below `attachment_dir`, each
// in a directory of its own. Throws MessageError.
ReadMessage ReadInternetMessage(const std::string& path, const std::string& attachment_dir);

// The name a part gives its file, safe to use in a directory: the last part of a path
// ("../../x", "C:\x", "/etc/x" give "x"), without control characters, not "." or "..";
// `fallback` when nothing is left.
std::string SafeAttachmentName(const std::string& name, const std::string& fallback);

// HTML reduced to its text: tags dropped, line breaks at block ends, entities decoded.
std::string TextOfHtml(const std::string& html);

}  // namespace cli::internet

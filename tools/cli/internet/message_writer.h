// A letter of the post office as an Internet message (MIME): the letter's text as
// text/plain in UTF-8, every file an attachment under its own name (RFC 2231), subject and
// display names encoded where they need it (RFC 2047), Date from the letter's stamp and
// the Message-ID the caller gives. Files are streamed from disk, never held whole.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli::internet {

struct MailParty {
  std::string name;     // display name, UTF-8; may be empty
  std::string address;  // Internet address
};

struct MailAttachment {
  std::string name;       // UTF-8, as the letter gives it
  std::string host_path;  // the file's content
};

struct LetterMessage {
  std::string subject;  // UTF-8
  MailParty from;
  std::vector<MailParty> to;
  std::array<uint8_t, 6> stamp{};  // day, month, year - 1900, hour, minute, second (local time)
  std::string message_id;          // without the angle brackets
  // The letter's text: a file in the DOS code page (866) with CR LF lines, or none.
  std::optional<std::string> text_file;
  // A text given whole in UTF-8 (a notice the gateway writes), used when there is no file.
  std::optional<std::string> text;
  std::vector<MailAttachment> attachments;
  std::vector<std::pair<std::string, std::string>> headers;  // further header fields
};

enum class LineEnds { kUnix, kNetwork };

// Writes the message to the open descriptor (which stays open). false with `error` when a
// file could not be read or the descriptor written.
bool WriteLetterMessage(const LetterMessage& letter, int fd, LineEnds line_ends, std::string& error);

}  // namespace cli::internet

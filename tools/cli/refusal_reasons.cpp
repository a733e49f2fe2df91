/*
 * Turns a refused receive or delete into one line for the user. ReasonFromLibrary scans the
 * library's texts in order and returns on the first line that matches a known phrasing, pulling
 * the file name or the ratio out of it with Between. RefusalReason asks the library first and,
 * only when that gives nothing, reads the box again for the listed envelope. An empty string means
 * no reason was found, and callers treat it that way.
 */
#include "tools/cli/refusal_reasons.h"

#include <cstring>

#include "tools/cli/terminal_text.h"

namespace cli {
namespace {

// The text between `before` and `after` in the line, or an empty string.
std::string Between(const std::string& line, const std::string& before, const std::string& after) {
  const size_t start = line.find(before);
  if (start == std::string::npos) return {};
  const size_t from = start + before.size();
  // An empty `after` takes the rest of the line; for the line "x=5;" with before "x=" and after
  // ";", this gives "5".
  const size_t end = after.empty() ? line.size() : line.find(after, from);
  // When `after` never occurs, the result is empty rather than the tail of the line.
  return end == std::string::npos ? std::string() : line.substr(from, end - from);
}

}  // namespace

std::string ReasonFromLibrary(const std::vector<std::string>& texts) {
  for (const std::string& line : texts) {
    if (line.find("Недопустимое имя файла в конверте: ") != std::string::npos)
      return "the letter names a file \"" + Printable(Between(line, "в конверте: ", "")) +
             "\" that cannot be written safely (a path or a device name)";
    if (line.find("не распаковывается") != std::string::npos)
      return "its file " + Printable(Between(line, "Файл ", " конверта")) + " is damaged and cannot be unpacked";
    // The ratio is copied as it stands between the two phrases, not parsed as a number.
    if (line.find("распаковывается более чем в ") != std::string::npos)
      return "its file " + Printable(Between(line, "Файл ", " конверта")) + " would unpack to more than " +
             Between(line, "более чем в ", " раз") +
             " times the letter's size (a bound against archive bombs: ARCRATIO in [ArcParam] of qzwmail.ini)";
    if (line.find("отсутствует на почтовом узле") != std::string::npos)
      return "its file " + Printable(Between(line, "Файл ", " конверта")) + " is missing from the post office";
    if (line.find("уже получен или удален другой программой") != std::string::npos)
      return "another program of this workstation received or deleted it first";
  }
  // No text matched, including when `texts` is empty.
  return {};
}

std::string RefusalReason(ClientSession& session, uint16_t box_kind, const EMENVELOPE& listed,
                          const std::vector<std::string>& texts) {
  if (std::string reason = ReasonFromLibrary(texts); !reason.empty()) return reason;
  std::vector<ClientSession::OwnedEnvelope> now;
  // A match needs the same entry position, central position and status, so an envelope whose
  // status has changed since it was listed no longer counts as present.
  const bool read = session.Collect(box_kind, now, [&](const EMENVELOPE& envelope) {
    return envelope.entryPosition == listed.entryPosition && envelope.centralPosition == listed.centralPosition &&
           envelope.status == listed.status;
  });
  // This holds only when the read succeeded; a failed read gives an empty reason rather than a
  // guess.
  if (read && now.empty()) return "another program of this workstation received or deleted it first";
  return {};
}

}  // namespace cli

/*
 * Reads an Internet message from a file with GMime and turns it into a ReadMessage. The Subject
 * header is decoded word by word, and the From, To, Cc and Bcc lists are flattened into parties.
 * MessageWalk then goes over the MIME tree: it takes the first small, non-attachment text/plain
 * part as the text and keeps the first text/html part to fall back on. Each other leaf part, and
 * each forwarded message, is written to a numbered directory under the attachment directory.
 * Finish has to run after Walk, because only then is it known whether a plain part was found.
 */
#include "tools/cli/internet/message_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "tools/cli/internet/gmime_support.h"

namespace cli::internet {
namespace {

// GMime tries these in this order for raw 8-bit text that names no charset; the list ends in
// nullptr because GMime needs that end mark.
constexpr const char* kFallbackCharsets[] = {"UTF-8", "CP1251", "KOI8-R", "ISO-8859-1", nullptr};

// Deleter so the parser options made in ReadInternetMessage are freed on every way out, a thrown
// MessageError included.
struct ParserOptionsRelease {
  void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

// Flattens an address list: a group's members are taken in its place, recursively, and a mailbox
// with an empty address is left out. A missing name becomes an empty one, and a null list gives no
// parties.
std::vector<MailParty> Parties(InternetAddressList* list) {
  std::vector<MailParty> parties;
  if (list == nullptr) return parties;
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      for (const MailParty& member : Parties(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address))))
        parties.push_back(member);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* name = internet_address_get_name(address);
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      if (addr != nullptr && *addr != '\0') parties.push_back({name != nullptr ? name : "", addr});
    }
  }
  return parties;
}

// Line ends of the host: CR LF and lone CR become LF.
std::string HostLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  // Example: "a\r\nb\rc" gives "a\nb\nc"; the ++i skips the LF of a CR LF pair so it does not
  // become a second line end.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  return lines;
}

bool IsEncodedWord(const std::string& word) {
  // Only the frame is checked (more than 8 characters, "=?" at the start, "?=" at the end), not
  // the charset and encoding fields inside.
  return word.size() > 8 && word.compare(0, 2, "=?") == 0 && word.compare(word.size() - 2, 2, "?=") == 0;
}

// A header's text decoded. GMime joins adjacent encoded words of one charset before it
// decodes them, which loses text when a word ends in base64 padding
// ("=?utf-8?B?0KLQtdC80LA=?= =?utf-8?B?INC40Lc=?=" is "Тема из"): each word is decoded
// on its own here, and the blanks between two encoded words dropped as RFC 2047 says.
std::string DecodedHeaderText(GMimeParserOptions* options, const char* raw) {
  std::string unfolded;
  // Folded lines are unfolded by turning every CR and LF into a blank, so a fold counts as blanks
  // between words.
  for (const char* c = raw; *c != '\0'; ++c) unfolded += *c == '\r' || *c == '\n' ? ' ' : *c;
  std::string decoded;
  std::string blanks;
  bool after_encoded = false;
  size_t i = 0;
  // Each round takes one run of blanks and the word after it, and keeps the blanks unless they
  // separate two encoded words. Example: " Re:  hi" keeps both runs, and after the leading blank
  // is stripped the result is "Re:  hi".
  while (i < unfolded.size()) {
    const size_t start = i;
    while (i < unfolded.size() && (unfolded[i] == ' ' || unfolded[i] == '\t')) ++i;
    blanks = unfolded.substr(start, i - start);
    const size_t word_start = i;
    while (i < unfolded.size() && unfolded[i] != ' ' && unfolded[i] != '\t') ++i;
    const std::string word = unfolded.substr(word_start, i - word_start);
    // An empty word means only trailing blanks were left, and those are dropped.
    if (word.empty()) break;
    const bool encoded = IsEncodedWord(word);
    if (!(encoded && after_encoded)) decoded += blanks;
    // A plain word goes through GMime too: raw 8-bit text takes the fallback charsets.
    char* text = g_mime_utils_header_decode_text(options, word.c_str());
    // When GMime returns nothing, the word is kept as it stood.
    decoded += text != nullptr ? text : word;
    g_free(text);
    after_encoded = encoded;
  }
  while (!decoded.empty() && decoded.front() == ' ') decoded.erase(0, 1);
  return decoded;
}

// One walker serves one message: plain_, html_ and count_ carry state across the recursive Walk
// calls, and the walker fills out_ and writes files below dir_.
class MessageWalk {
 public:
  MessageWalk(ReadMessage& out, std::string attachment_dir) : out_(out), dir_(std::move(attachment_dir)) {}

  void Walk(GMimeObject* object, int depth) {
    if (object == nullptr) return;
    // Depth counts multipart levels from the root at 0. A forwarded message is saved whole and not
    // entered, so its own parts do not add to the depth.
    if (depth > kMostMultipartLevels) throw MessageError("the message nests more than " + std::to_string(kMostMultipartLevels) + " parts deep");
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) Walk(g_mime_multipart_get_part(multipart, i), depth + 1);
      return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
      // A forwarded message goes as a file of its own (name.eml).
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (inner != nullptr) SaveMessage(inner);
      return;
    }
    if (!GMIME_IS_PART(object)) return;
    GMimePart* part = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    // A part that has a file name counts as an attachment even when its disposition is inline.
    const bool attachment = g_mime_part_is_attachment(part) || g_mime_part_get_filename(part) != nullptr;
    // Only a text part of at most kMostTextBytes can become the letter's text. A larger part, and
    // any part not taken below, is saved as a file.
    if (!attachment && GMIME_IS_TEXT_PART(object) && SmallEnough(part)) {
      if (!plain_ && g_mime_content_type_is_type(type, "text", "plain")) {
        plain_ = true;
        out_.text = Text(GMIME_TEXT_PART(object));
        return;
      }
      if (!plain_ && html_.empty() && g_mime_content_type_is_type(type, "text", "html")) {
        html_ = Text(GMIME_TEXT_PART(object));
        // An empty HTML body is stored as one blank, so html_.empty() stays false and a later HTML
        // part is not taken in its place.
        if (html_.empty()) html_ = " ";
        return;
      }
    }
    SavePart(part);
  }

  void Finish() {
    // The HTML is used only when no plain part was found anywhere in the tree.
    if (!plain_ && !html_.empty()) out_.text = TextOfHtml(html_);
  }

 private:
  static bool SmallEnough(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    // Missing content counts as small. A negative length, which GMime gives when it cannot tell
    // the size, counts as too large, so such a part goes as a file.
    if (content == nullptr) return true;
    GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
    const gint64 length = stream != nullptr ? g_mime_stream_length(stream) : 0;
    return length >= 0 && static_cast<size_t>(length) <= kMostTextBytes;
  }

  static std::string Text(GMimeTextPart* part) {
    char* text = g_mime_text_part_get_text(part);
    std::string result = text != nullptr ? text : std::string();
    g_free(text);
    // A part that says no charset, or a wrong one: the Cyrillic code page of Windows, else
    // whatever of it is UTF-8.
    if (!g_utf8_validate(result.data(), static_cast<gssize>(result.size()), nullptr)) {
      gsize written = 0;
      char* converted = g_convert(result.data(), static_cast<gssize>(result.size()), "UTF-8", "CP1251", nullptr, &written, nullptr);
      if (converted != nullptr) {
        result.assign(converted, written);
        g_free(converted);
      } else {
        char* valid = g_utf8_make_valid(result.data(), static_cast<gssize>(result.size()));
        result = valid;
        g_free(valid);
      }
    }
    return HostLines(result);
  }

  // A new file for the next attachment, in a directory of its own.
  std::string NewFile(const std::string& name) {
    // Each file gets its own directory, dir_/N with N counted from 1, so two parts that carry one
    // name do not collide.
    const std::filesystem::path dir = std::filesystem::path(dir_) / std::to_string(++count_);
    std::filesystem::create_directories(dir);
    return (dir / name).string();
  }

  int OpenNew(const std::string& path) {
    // With O_EXCL an existing file is an error rather than being overwritten, and mode 0600 leaves
    // the file to its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw MessageError("cannot write " + path + ": " + std::strerror(errno));
    return fd;
  }

  void SavePart(GMimePart* part) {
    const char* given = g_mime_part_get_filename(part);
    // The fallback uses count_ + 1, the number of the directory NewFile is about to make. Example:
    // the third saved part without a name becomes 3/part3.bin, or 3/part3.txt for text/plain.
    const std::string name =
        SafeAttachmentName(given != nullptr ? given : "", "part" + std::to_string(count_ + 1) + Extension(part));
    const std::string path = NewFile(name);
    // The GMime fs stream owns the descriptor and closes it when the stream is freed.
    GRef<GMimeStream> out(g_mime_stream_fs_new(OpenNew(path)));
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    // A part without content still leaves an empty file and an attachment entry.
    if (content != nullptr && g_mime_data_wrapper_write_to_stream(content, out.get()) < 0)
      throw MessageError("cannot decode the part " + name);
    if (g_mime_stream_flush(out.get()) != 0) throw MessageError("cannot write " + path);
    out_.attachments.push_back({name, path});
  }

  void SaveMessage(GMimeMessage* message) {
    const char* subject = g_mime_message_get_subject(message);
    std::string name = SafeAttachmentName(subject != nullptr ? subject : "", "message");
    // The subject is cut to 60 bytes and cleaned again, because the cut can leave a trailing blank
    // or dot; ".eml" is added after that.
    if (name.size() > 60) name.resize(60);
    name = SafeAttachmentName(name, "message") + ".eml";
    const std::string path = NewFile(name);
    GRef<GMimeStream> out(g_mime_stream_fs_new(OpenNew(path)));
    // A null format options writes the message with GMime's defaults.
    if (g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out.get()) < 0 || g_mime_stream_flush(out.get()) != 0)
      throw MessageError("cannot write " + path);
    out_.attachments.push_back({name, path});
  }

  // Only text/plain and text/html get an extension of their own; every other type gets ".bin".
  static std::string Extension(GMimePart* part) {
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    if (g_mime_content_type_is_type(type, "text", "plain")) return ".txt";
    if (g_mime_content_type_is_type(type, "text", "html")) return ".htm";
    return ".bin";
  }

  ReadMessage& out_;
  std::string dir_;
  bool plain_ = false;
  std::string html_;
  int count_ = 0;
};

}  // namespace

// Keeps the text after the last slash or backslash, removes a leading drive letter, turns control
// characters, DEL and :*?"<>| into '_', and trims blanks and dots from both ends. Example:
// "a/../C:b. " is cut to "C:b. ", loses its drive to give "b. ", and is trimmed to "b". ".." trims
// to nothing and gives the fallback.
std::string SafeAttachmentName(const std::string& name, const std::string& fallback) {
  const size_t cut = name.find_last_of("/\\");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  // A drive ("C:x") and the characters no DOS name may hold.
  if (base.size() >= 2 && base[1] == ':' && std::isalpha(static_cast<unsigned char>(base[0]))) base = base.substr(2);
  std::string safe;
  for (char c : base) {
    const auto byte = static_cast<unsigned char>(c);
    safe += byte < 0x20 || byte == 0x7F || std::strchr(":*?\"<>|", c) != nullptr ? '_' : c;
  }
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
  while (!safe.empty() && (safe.front() == ' ' || safe.front() == '.')) safe.erase(0, 1);
  if (safe.empty()) return fallback;
  return safe;
}

// Works in one pass. The characters between < and > are gathered as a tag, and only the tag's
// lowercased name, up to its first blank, is looked at. Text between <script> or <style> and the
// closing tag is dropped, but tags there are still read, so the closing tag is seen.
std::string TextOfHtml(const std::string& html) {
  std::string text;
  bool in_tag = false;
  std::string tag;
  bool skip = false;  // inside <script> or <style>
  for (size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (in_tag) {
      if (c == '>') {
        in_tag = false;
        std::string name;
        for (char t : tag) {
          if (std::isspace(static_cast<unsigned char>(t))) break;
          name += static_cast<char>(std::tolower(static_cast<unsigned char>(t)));
        }
        if (name == "script" || name == "style") skip = true;
        if (name == "/script" || name == "/style") skip = false;
        // "<BR />" gives the name "br" and "<p class=x>" gives "p", so both add a line break; tags
        // not listed add nothing.
        if (name == "br" || name == "br/" || name == "/p" || name == "/div" || name == "/tr" || name == "/li" ||
            name == "/h1" || name == "/h2" || name == "/h3" || name == "p")
          text += '\n';
        tag.clear();
      } else {
        tag += c;
      }
      continue;
    }
    if (c == '<') {
      in_tag = true;
      continue;
    }
    if (skip) continue;
    // Only these six entities are decoded; any other sequence starting with & is copied as it
    // stands.
    if (c == '&') {
      static const std::pair<const char*, const char*> kEntities[] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
      bool decoded = false;
      for (const auto& [entity, value] : kEntities)
        if (html.compare(i, std::strlen(entity), entity) == 0) {
          text += value;
          // i moves to the entity's last character, and the loop's ++i then steps past it.
          i += std::strlen(entity) - 1;
          decoded = true;
          break;
        }
      if (decoded) continue;
    }
    if (c == '\r') continue;
    text += c;
  }
  // Runs of blank lines from the markup's own line breaks become one.
  std::string lines;
  int newlines = 0;
  for (char c : text) {
    // At most two line ends in a row are kept, so "a\n\n\n\nb" becomes "a\n\nb", one blank line.
    newlines = c == '\n' ? newlines + 1 : 0;
    if (newlines <= 2) lines += c;
  }
  while (!lines.empty() && (lines.front() == '\n' || lines.front() == ' ')) lines.erase(0, 1);
  return lines;
}

ReadMessage ReadInternetMessage(const std::string& path, const std::string& attachment_dir) {
  // GMime is readied before any other GMime call here.
  UseGMime();
  GError* failure = nullptr;
  GMimeStream* file = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, &failure);
  if (file == nullptr) {
    // The detail of the open error is freed, and the caller gets only a MessageError.
    if (failure != nullptr) g_error_free(failure);
    throw MessageError("cannot read the message");
  }
  GRef<GMimeStream> stream(file);
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(file));
  // Parts stay in the file and are read when written out.
  g_mime_parser_set_persist_stream(parser.get(), TRUE);
  std::unique_ptr<GMimeParserOptions, ParserOptionsRelease> options(g_mime_parser_options_new());
  // The same options carry the fallback charsets into both the parse and DecodedHeaderText below.
  g_mime_parser_options_set_fallback_charsets(options.get(), const_cast<const char**>(kFallbackCharsets));
  GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.get()));
  // A file that GMime cannot build a message from stops here, before any attachment file is made.
  if (!message) throw MessageError("the input is not a mail message");

  ReadMessage out;
  GMimeHeader* subject =
      g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message.get())), "Subject");
  // The raw value is taken instead of GMime's decoded subject, so DecodedHeaderText can decode
  // each encoded word on its own.
  const char* raw_subject = subject != nullptr ? g_mime_header_get_raw_value(subject) : nullptr;
  out.subject = raw_subject != nullptr ? DecodedHeaderText(options.get(), raw_subject) : "";
  // Line ends and tabs left in the decoded subject become blanks, which keeps it on one line.
  for (char& c : out.subject)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  const char* id = g_mime_message_get_message_id(message.get());
  // A message without a Message-ID gives an empty one.
  out.message_id = id != nullptr ? id : "";
  out.from = Parties(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_FROM));
  out.to = Parties(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO));
  out.cc = Parties(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC));
  out.bcc = Parties(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_BCC));
  MessageWalk walk(out, attachment_dir);
  // The walk starts at depth 0. Finish has to follow it, or a message whose only body is HTML is
  // left without text.
  walk.Walk(g_mime_message_get_mime_part(message.get()), 0);
  walk.Finish();
  return out;
}

}  // namespace cli::internet

/*
 * Builds a MIME message from a LetterMessage with GMime and writes it to a descriptor that the
 * caller owns. The header gets From, To, Subject, a Date made from the letter's stamp, the
 * Message-ID and any extra headers. The body is a multipart/mixed holding the text first, as
 * quoted-printable UTF-8, then each attachment as base64. File contents are wrapped as streams, so
 * they are read while the message is written, not before.
 */
#include "tools/cli/internet/message_writer.h"

#include <fcntl.h>

#include "tools/cli/internet/gmime_support.h"

namespace cli::internet {
namespace {

// A file's content as GMime reads it when the message is written: streamed, not loaded.
GRef<GMimeDataWrapper> FileContent(const std::string& path, std::string& error) {
  GError* failure = nullptr;
  GMimeStream* file = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, &failure);
  if (file == nullptr) {
    // The error names the path and, when GMime gave one, its reason.
    error = "cannot read " + path + (failure != nullptr ? std::string(": ") + failure->message : std::string());
    if (failure != nullptr) g_error_free(failure);
    return nullptr;
  }
  // held drops this function's reference when it returns, while the data wrapper keeps its own
  // reference to the stream.
  GRef<GMimeStream> held(file);
  return GRef<GMimeDataWrapper>(g_mime_data_wrapper_new_with_stream(file, GMIME_CONTENT_ENCODING_DEFAULT));
}

// The letter's text file (code page 866, CR LF) turned into UTF-8 with LF as it is read.
GRef<GMimeDataWrapper> LetterText(const std::string& path, std::string& error) {
  GError* failure = nullptr;
  GMimeStream* file = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, &failure);
  if (file == nullptr) {
    error = "cannot read the letter's text " + path;
    if (failure != nullptr) g_error_free(failure);
    return nullptr;
  }
  GRef<GMimeStream> held_file(file);
  // The filter stream reads the file through dos2unix first and then through CP866 to UTF-8, in
  // the order the filters are added.
  GRef<GMimeStream> filtered(g_mime_stream_filter_new(file));
  GRef<GMimeFilter> dos2unix(g_mime_filter_dos2unix_new(FALSE));
  GRef<GMimeFilter> charset(g_mime_filter_charset_new("CP866", "UTF-8"));
  g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), dos2unix.get());
  // When the charset filter cannot be made, the text goes through with only its line ends changed.
  if (charset) g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), charset.get());
  return GRef<GMimeDataWrapper>(g_mime_data_wrapper_new_with_stream(filtered.get(), GMIME_CONTENT_ENCODING_DEFAULT));
}

// The part is declared UTF-8 and written quoted-printable, so non-ASCII text comes out as 7-bit
// lines.
GRef<GMimeObject> TextPart(GRef<GMimeDataWrapper> content) {
  GMimePart* part = g_mime_part_new_with_type("text", "plain");
  g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
  g_mime_part_set_content(part, content.get());
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  return GRef<GMimeObject>(GMIME_OBJECT(part));
}

}  // namespace

bool WriteLetterMessage(const LetterMessage& letter, int fd, LineEnds line_ends, std::string& error) {
  UseGMime();
  GRef<GMimeMessage> message(g_mime_message_new(TRUE));
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, letter.from.name.c_str(),
                             letter.from.address.c_str());
  for (const MailParty& to : letter.to)
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, to.name.c_str(), to.address.c_str());
  g_mime_message_set_subject(message.get(), letter.subject.c_str(), "utf-8");
  // stamp holds the day, the month, the years since 1900, the hour, the minute and the second. A
  // zero day or month becomes 1 and the time fields wrap. Example: {0, 0, 99, 25, 61, 5} gives 1
  // January 1999, 01:01:05.
  GDateTime* date = g_date_time_new_local(1900 + letter.stamp[2], letter.stamp[1] ? letter.stamp[1] : 1,
                                          letter.stamp[0] ? letter.stamp[0] : 1, letter.stamp[3] % 24,
                                          letter.stamp[4] % 60, letter.stamp[5] % 60);
  // GLib returns null for a date it cannot form, such as 31 February, and then no Date is set
  // here.
  if (date != nullptr) {
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
  }
  g_mime_message_set_message_id(message.get(), letter.message_id.c_str());
  for (const auto& [name, value] : letter.headers)
    g_mime_object_set_header(GMIME_OBJECT(message.get()), name.c_str(), value.c_str(), "utf-8");

  GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
  // A text file is streamed and converted; otherwise the text held in memory is used, and a letter
  // without text gets an empty body.
  if (letter.text_file) {
    GRef<GMimeDataWrapper> text = LetterText(*letter.text_file, error);
    if (!text) return false;
    g_mime_multipart_add(mixed.get(), TextPart(std::move(text)).get());
  } else {
    GRef<GMimeStream> memory(g_mime_stream_mem_new_with_buffer(letter.text.value_or("").data(),
                                                                letter.text.value_or("").size()));
    GRef<GMimeDataWrapper> text(g_mime_data_wrapper_new_with_stream(memory.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_multipart_add(mixed.get(), TextPart(std::move(text)).get());
  }
  for (const MailAttachment& attachment : letter.attachments) {
    GRef<GMimeDataWrapper> content = FileContent(attachment.host_path, error);
    // The first attachment that cannot be opened stops the whole message, with error set, before
    // anything is written to fd.
    if (!content) return false;
    GRef<GMimePart> part(g_mime_part_new_with_type("application", "octet-stream"));
    g_mime_part_set_content(part.get(), content.get());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part.get()), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(part.get(), attachment.name.c_str());
    // The name encoded in UTF-8, which every mail program reads, rather than in the smallest
    // charset that holds it.
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(GMIME_OBJECT(part.get()));
    if (GMimeParam* param = g_mime_param_list_get_parameter(g_mime_content_disposition_get_parameters(disposition), "filename"))
      g_mime_param_set_charset(param, "UTF-8");
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part.get()));
    if (GMimeParam* param = g_mime_param_list_get_parameter(g_mime_content_type_get_parameters(type), "name"))
      g_mime_param_set_charset(param, "UTF-8");
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
  }
  g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));

  FormatOptions options(g_mime_format_options_new());
  // Network line ends give CR LF; otherwise lines end in LF alone.
  g_mime_format_options_set_newline_format(
      options.get(), line_ends == LineEnds::kNetwork ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
  GRef<GMimeStream> out(g_mime_stream_fs_new(fd));
  // The stream is told not to own fd, so freeing the stream leaves the descriptor open for the
  // caller.
  g_mime_stream_fs_set_owner(GMIME_STREAM_FS(out.get()), FALSE);
  if (g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options.get(), out.get()) < 0 ||
      g_mime_stream_flush(out.get()) != 0) {
    // An error text that is already set is kept; otherwise this generic one is given.
    if (error.empty()) error = "cannot write the message";
    return false;
  }
  return true;
}

}  // namespace cli::internet

// An Internet message as ulmex sendmail and ulmex deliver read it. Whatever the bytes, the
// reader ends with a message or a MessageError; every part it writes is a file directly in
// its own directory below the one it was given, under a name without a path, and the text
// is UTF-8.
#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "tools/cli/internet/message_input.h"
#include "tools/cli/internet/message_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (cli::internet::NamesTooManyMultiparts(reinterpret_cast<const char*>(data), size)) return 0;
  static const std::filesystem::path scratch = [] {
    char pattern[] = "/tmp/internet_message_fuzz.XXXXXX";
    return std::filesystem::path(mkdtemp(pattern));
  }();
  const std::filesystem::path message = scratch / "message.eml";
  const std::filesystem::path parts = scratch / "parts";
  std::filesystem::remove_all(parts);
  std::ofstream(message, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    const cli::internet::ReadMessage read = cli::internet::ReadInternetMessage(message.string(), parts.string());
    FUZZ_CHECK(g_utf8_validate(read.text.data(), static_cast<gssize>(read.text.size()), nullptr));
    for (const cli::internet::MailAttachment& attachment : read.attachments) {
      FUZZ_CHECK(!attachment.name.empty());
      FUZZ_CHECK(attachment.name.find('/') == std::string::npos && attachment.name.find('\\') == std::string::npos);
      FUZZ_CHECK(attachment.name != "." && attachment.name != "..");
      const std::filesystem::path file(attachment.host_path);
      FUZZ_CHECK(file.parent_path().parent_path() == parts);
      FUZZ_CHECK(std::filesystem::is_regular_file(file));
    }
  } catch (const cli::internet::MessageError&) {
  }
  return 0;
}

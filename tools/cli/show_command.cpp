// ulmex show [--box BOX] (NUMBER | --position POS) [--save DIR] [--json]
//
// A look at a letter without receiving it: its header, its text and its files with their
// sizes. The library copies the files (packed ones unpacked) into a scratch directory of
// this command; the post office and the local box stay as they were, so the letter is still
// new for its recipient. --save keeps the copies in DIR under the names the letter gives them
// (its text under the letter's own name), never replacing a file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "tools/cli/box_names.h"
#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_choice.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/letter_names.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/received_letter.h"
#include "tools/cli/status_names.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"
#include "ulmex/envelope_files.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// A directory of this command's own, removed with what is in it when the command ends.
class Scratch {
 public:
  explicit Scratch(const fs::path& parent) {
    std::string pattern = (parent / ".ulmex-show-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) host_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!host_.empty()) fs::remove_all(host_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& host() const { return host_; }

 private:
  fs::path host_;
};

// The file array the library made, released through it.
struct Copies {
  EMFILEITEMARRAY* array = nullptr;
  ~Copies() { FREEFILEITEMARRAY(array); }
};

// Control characters of a letter would steer the terminal: they are shown as \xNN. Line
// ends and tabs of the text stay as they are.
std::string Visible(const std::string& text, bool keep_lines) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && !(keep_lines && (c == '\n' || c == '\t'))) || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

// The letter's text file (code page 866, CR LF lines) as UTF-8 with the host's line ends.
std::string LetterText(const fs::path& file) {
  std::string bytes;
  if (FILE* in = std::fopen(file.c_str(), "rb")) {
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, got);
    std::fclose(in);
  }
  std::string lines;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lines += bytes[i];
  return platform::to_utf8(platform::CodePage::Cp866, lines);
}

// A host directory as the library reaches it, or a usage error.
std::string DosDirectory(const fs::path& host, const std::string& given) {
  auto dos = platform::reach_host_path(host.string());
  if (!dos || dos->size() + 1 + 12 >= MAXPATH) throw tools::UsageError("the directory is not reachable from this workstation: " + given);
  return *dos;
}

struct ShownFile {
  std::string name;  // as the letter gives it, UTF-8
  uintmax_t size = 0;
  bool letter_text = false;
  std::string saved;  // host path, or empty
};

}  // namespace

int Show(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--box", kPositionOption, kEntryOption, "--save"},
                                 .flags = {"--json"},
                                 .repeatable = {}});
  const EnvelopeRequest request = RequestedEnvelopes(line, false);
  const bool json = line.flag("--json");
  const std::optional<std::string> save = line.value("--save");
  std::error_code error;
  fs::path save_dir;
  if (save) {
    fs::create_directories(*save, error);
    save_dir = fs::canonical(*save, error);
    if (error || !fs::is_directory(save_dir)) throw tools::UsageError("not a directory: " + *save);
    if (::access(save_dir.c_str(), W_OK) != 0) return Fail("cannot write into " + *save);
  }
  // Copies to be saved are made beside their final place, so that they only need a rename:
  // the save directory is reached first, so that the scratch inside it is on the same drive.
  const std::string save_dos = save ? DosDirectory(save_dir, *save) : std::string();
  Scratch scratch(save ? save_dir : fs::temp_directory_path(error));
  if (scratch.host().empty()) return Fail("cannot make a scratch directory in " + (save ? *save : std::string("the temporary directory")));
  const std::string scratch_dos = DosDirectory(scratch.host(), scratch.host().string());

  ClientSession session;
  if (const int failed = Open(session, request.box_kind, nullptr)) return failed;
  std::vector<ChosenEnvelope> chosen;
  if (const int failed = ChooseEnvelopes(session, request, chosen)) return failed;
  const EMENVELOPE& envelope = *chosen.front().envelope;
  const ListedAs& listed = chosen.front().listed;
  const std::string sender_name = SenderName(envelope);

  Copies copies;
  if (EMLCopyEnvelopeFiles(session.handle(), &envelope, scratch_dos.c_str(), &copies.array) != 0)
    return Fail("could not read the files of " + EnvelopeLine(envelope, listed) + ": they are no longer in the " +
                (IsPostOfficeBox(request.box_kind) ? "post office" : "local box") + ", or cannot be read" + SeeAbove());

  std::vector<ShownFile> files;
  std::vector<ReceivedFile> placed;
  std::optional<std::string> text;
  for (int i = 0; i < copies.array->count; ++i) {
    const EMFILEITEM& item = *copies.array->items[i];
    ShownFile file;
    file.name = tools::DosText(item.name ? item.name : "");
    file.letter_text = IsLetterText(item.name ? item.name : "");
    std::string host;
    if (item.storedFile != nullptr && platform::dos_to_host(item.storedFile, host) == 0) {
      file.size = fs::file_size(host, error);
      if (file.letter_text && !text) text = LetterText(host);
    }
    files.push_back(file);
    ReceivedFile copy;
    copy.name = item.name ? item.name : "";
    copy.delivered = item.storedFile ? item.storedFile : "";
    copy.letter_text = file.letter_text;
    if (copy.letter_text) copy.placed_name = LetterTextName(envelope, sender_name, LetterNameRoom(save_dos));
    placed.push_back(copy);
  }
  int status = kDone;
  if (save) {
    const std::string problem = PlaceReceivedFiles(save_dos, placed);
    for (size_t i = 0; i < placed.size(); ++i) {
      std::string host;
      if (!placed[i].placed.empty() && platform::dos_to_host(placed[i].placed, host) == 0) files[i].saved = host;
    }
    if (!problem.empty()) status = Fail("not every file was saved: " + problem);
  }

  const std::string sender = tools::DosText(sender_name);
  if (json) {
    nlohmann::json shown = {{"envelope", EnvelopeJson(envelope, &listed)},
                            {"number", listed.number},
                            {"senderName", sender},
                            {"text", text ? nlohmann::json(*text) : nlohmann::json(nullptr)},
                            {"files", nlohmann::json::array()}};
    for (const ShownFile& file : files)
      shown["files"].push_back({{"name", file.name},
                                {"size", file.size},
                                {"letterText", file.letter_text},
                                {"saved", file.saved.empty() ? nlohmann::json(nullptr) : nlohmann::json(file.saved)}});
    tools::PrintJson(shown);
    return status;
  }
  const std::string address = tools::DosText(envelope.sender.address ? envelope.sender.address : "");
  std::printf("Number:   %d%s\n", listed.number, listed.entry_kind ? (std::string("  (") + listed.entry_kind + ")").c_str() : "");
  std::printf("From:     %s\n", Visible(sender == address ? address : sender + " <" + address + ">", false).c_str());
  std::printf("Date:     %s\n", StampLine(envelope.stamp).c_str());
  std::printf("Subject:  %s\n", Visible(tools::DosText(envelope.subject ? envelope.subject : ""), false).c_str());
  for (int i = 0; envelope.recipients != nullptr && i < envelope.recipients->count; ++i) {
    const EMADDRESSITEM& to = *envelope.recipients->items[i];
    std::printf("To:       %s  (%s)\n", Visible(tools::DosText(to.address ? to.address : ""), false).c_str(),
                DeliveryStateName(to.state));
  }
  for (const ShownFile& file : files) {
    std::printf("File:     %s  %ju byte%s%s", Visible(file.name, false).c_str(), file.size, file.size == 1 ? "" : "s",
                file.letter_text ? "  (the letter's text)" : "");
    if (!file.saved.empty()) std::printf("  saved as %s", file.saved.c_str());
    std::printf("\n");
  }
  if (text) {
    std::printf("\n%s", Visible(*text, true).c_str());
    if (!text->empty() && text->back() != '\n') std::printf("\n");
  }
  return status;
}

}  // namespace cli

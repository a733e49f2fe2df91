#include "tools/cli/outgoing_letter.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>

#include "platform/codepage.h"
#include "platform/dos_paths.h"
#include "tools/common/command_line.h"

namespace cli {
namespace {

constexpr size_t kSubjectMax = 250;  // what a central record holds
constexpr const char* kLetterTextName = "qzmail.txt";

// A name as the post office keeps it: in the DOS code page, where a character the code page
// lacks (and "?", a wildcard to DOS) reads "_".
std::string DosCodePageName(const std::string& utf8_name) {
  std::string name = platform::cp866(utf8_name);
  for (char& c : name)
    if (c == '?') c = '_';
  return name;
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string DosPath(const std::filesystem::path& host) {
  std::error_code error;
  const auto absolute = std::filesystem::canonical(host, error);
  if (error || !std::filesystem::is_regular_file(absolute)) throw tools::UsageError("no such file: " + host.string());
  // A file outside every drive is reached through a drive this process maps for itself.
  auto dos = platform::reach_host_path(absolute.string());
  if (!dos || dos->size() >= MAXPATH) throw tools::UsageError("the file is not reachable from this workstation: " + host.string());
  return *dos;
}

}  // namespace

OutgoingLetter::OutgoingLetter(const std::vector<std::string>& recipients, const std::string& subject,
                               const std::optional<std::string>& text, const std::vector<std::string>& files) {
  if (recipients.empty()) throw tools::UsageError("a letter needs at least one --to");
  const std::string dos_subject = platform::cp866(subject);
  if (dos_subject.size() > kSubjectMax) throw tools::UsageError("the subject is longer than 250 characters");

  envelope_.centralPosition = -1;
  envelope_.entryPosition = -1;
  envelope_.status = EML_STATUS_NEW;
  EMLGetNewEnvId(envelope_.stamp);
  texts_.push_back(std::make_unique<std::string>(dos_subject));
  envelope_.subject = texts_.back()->data();

  if (text && !text->empty()) {
    // The text file has the name the library knows the letter's text by, so it lives in the
    // letter's own directory: letters sent at the same time do not meet.
    std::string dos_text;
    for (char c : platform::cp866(*text)) {
      if (c == '\n' && (dos_text.empty() || dos_text.back() != '\r')) dos_text += '\r';
      dos_text += c;
    }
    std::ofstream out(PrivateDirectory() / kLetterTextName, std::ios::binary);
    out << dos_text;
    if (!out.flush()) throw std::runtime_error("cannot write the letter's text");
    out.close();
    AddFile(DosPath(private_dir_ / kLetterTextName));
  }
  for (const std::string& file : files) AddFile(DosPath(UnderDosName(file)));

  for (const std::string& address : recipients) {
    if (address.empty()) throw tools::UsageError("an empty --to");
    recipients_.Add(address);
  }
  files_.capacity = files_.count = static_cast<int16_t>(file_table_.size());
  files_.items = file_table_.empty() ? nullptr : file_table_.data();
  envelope_.files = &files_;
  envelope_.recipients = recipients_.array();
}

OutgoingLetter::~OutgoingLetter() {
  std::error_code ignored;
  if (!private_dir_.empty()) std::filesystem::remove_all(private_dir_, ignored);
}

const std::filesystem::path& OutgoingLetter::PrivateDirectory() {
  if (private_dir_.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string dir_pattern = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "ulmex-letter.XXXXXX").string();
    if (mkdtemp(dir_pattern.data()) == nullptr) throw std::runtime_error("cannot create a directory for the letter");
    private_dir_ = dir_pattern;
  }
  return private_dir_;
}

std::filesystem::path OutgoingLetter::UnderDosName(const std::filesystem::path& host) {
  const std::string name = host.filename().string();
  if (IsAscii(name)) return host;
  std::error_code error;
  if (!std::filesystem::is_regular_file(host, error)) return host;  // DosPath reports it
  // Each such file gets a directory of its own, so two files whose DOS names agree stay apart.
  const std::filesystem::path dir = PrivateDirectory() / std::to_string(++renamed_files_);
  std::filesystem::create_directory(dir);
  const std::filesystem::path alias = dir / DosCodePageName(name);
  std::filesystem::create_hard_link(host, alias, error);
  if (error && !std::filesystem::copy_file(host, alias, error))
    throw std::runtime_error("cannot take the file " + host.string() + " under its DOS name: " + error.message());
  return alias;
}

void OutgoingLetter::AddFile(const std::string& dos_path) {
  texts_.push_back(std::make_unique<std::string>(dos_path));
  auto item = std::make_unique<EMFILEITEM>();
  item->name = texts_.back()->data();
  file_table_.push_back(item.get());
  file_items_.push_back(std::move(item));
}

}  // namespace cli

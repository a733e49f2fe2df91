#include "tools/cli/outgoing_letter.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "common/cyrillic.h"
#include "platform/codepage.h"
#include "platform/dos_paths.h"
#include "platform/transliteration.h"
#include "tools/cli/terminal_text.h"
#include "tools/common/command_line.h"

namespace cli {
namespace {

constexpr size_t kSubjectMax = 250;  // what a central record holds
constexpr const char* kLetterTextName = "qzmail.txt";

// "the subject has characters the DOS code page lacks, sent as "?": 日 本"
std::string LackingWarning(const std::string& field, const std::vector<std::string>& lacking, const char* as) {
  std::string list;
  for (const std::string& c : lacking) list += " " + c;
  return field + " has characters the DOS code page lacks, sent as \"" + as + "\":" + list;
}

// The text as the DOS code page carries it: characters the code page lacks take their
// common form; those that have none become "?", and the user is told which, before sending.
std::string DosCodePageText(const std::string& utf8, const std::string& field) {
  std::vector<std::string> lacking;
  const std::string text = platform::cp866(platform::transliterate_for_dos(utf8, &lacking));
  if (!lacking.empty()) std::fprintf(stderr, "ulmex: warning: %s\n", LackingWarning(field, lacking, "?").c_str());
  return text;
}

// A tab only moves the cursor on: it may stay.
void RefuseControls(const std::string& utf8, const std::string& field) {
  std::string without_tabs = utf8;
  std::erase(without_tabs, '\t');
  const std::string control = FirstControl(without_tabs);
  if (!control.empty())
    throw tools::UsageError(field + " holds a control character (" + control + "): " + Printable(utf8));
}

std::string DosPath(const std::filesystem::path& host) {
  std::error_code error;
  const auto absolute = std::filesystem::canonical(host, error);
  if (!error && std::filesystem::is_directory(absolute))
    throw tools::UsageError(host.string() + " is a directory: attach the files in it one by one");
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
  // What the letter's record carries is shown on other users' terminals: no control
  // characters but tabs in it (the text of the letter is a file of its own and may have
  // line breaks).
  RefuseControls(subject, "the subject");
  for (const std::string& file : files) RefuseControls(std::filesystem::path(file).filename().string(), "the file name");
  for (const std::string& address : recipients) RefuseControls(address, "the address");
  const std::string dos_subject = DosCodePageText(subject, "the subject");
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
    for (char c : DosCodePageText(*text, "the text")) {
      if (c == '\n' && (dos_text.empty() || dos_text.back() != '\r')) dos_text += '\r';
      dos_text += c;
    }
    std::ofstream out(PrivateDirectory() / kLetterTextName, std::ios::binary);
    out << dos_text;
    if (!out.flush()) throw std::runtime_error("cannot write the letter's text");
    out.close();
    AddFile(DosPath(private_dir_ / kLetterTextName));
  }
  for (const std::string& file : files) AddFile(FileDosPath(file));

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

namespace {

// The name as the letter's record holds it: 8 characters of name and 3 of extension, Latin
// letters in capitals (the other letters of code page 866 keep their case).
std::string RecordName(std::string_view dos_name) {
  const size_t dot = dos_name.find_last_of('.');
  std::string stem(dos_name.substr(0, std::min(dot, dos_name.size())).substr(0, 8));
  std::string extension(dot == std::string_view::npos ? std::string_view{} : dos_name.substr(dot + 1).substr(0, 3));
  for (std::string* part : {&stem, &extension}) {
    while (!part->empty() && part->back() == ' ') part->pop_back();
    for (char& c : *part)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return extension.empty() ? stem : stem + "." + extension;
}

}  // namespace

std::string OutgoingLetter::FileDosPath(const std::filesystem::path& host) {
  const std::string dos = DosPath(host);
  // The name the post office keeps is the DOS name, in the DOS code page; what that code
  // page cannot say, the user hears about.
  const std::string host_name = std::filesystem::canonical(host).filename().string();
  std::vector<std::string> lacking;
  platform::transliterate_for_dos(host_name, &lacking);
  const std::string dos_name = dos.substr(dos.find_last_of('\\') + 1);
  const std::string record_name = RecordName(dos_name);
  if (!lacking.empty())
    std::fprintf(stderr, "ulmex: warning: %s (the letter names it %s)\n",
                 LackingWarning("the file name " + host_name, lacking, "_").c_str(),
                 platform::to_utf8(platform::CodePage::Cp866, record_name).c_str());
  else if (StrCmpDos(platform::cp866(host_name).c_str(), record_name.c_str()) != 0)
    // Cut to the 8 and 3 characters the post office keeps, or spelt in its code page.
    std::fprintf(stderr, "ulmex: %s goes as %s\n", host_name.c_str(),
                 platform::to_utf8(platform::CodePage::Cp866, record_name).c_str());
  // A DOS name that another file of the directory answers to first (two names the code page
  // cannot tell apart) would send the wrong file: this one goes through a link of its own.
  std::string reached;
  std::error_code error;
  if (platform::dos_to_host(dos, reached) == 0 && std::filesystem::equivalent(reached, host, error)) return dos;
  // Each such file gets a directory of its own, so two files whose DOS names agree stay apart.
  const std::filesystem::path dir = PrivateDirectory() / std::to_string(++renamed_files_);
  std::filesystem::create_directory(dir);
  const std::filesystem::path alias = dir / platform::to_utf8(platform::CodePage::Cp866, dos_name);
  std::filesystem::create_hard_link(host, alias, error);
  if (error && !std::filesystem::copy_file(host, alias, error))
    throw std::runtime_error("cannot take the file " + host.string() + " under its DOS name: " + error.message());
  return DosPath(alias);
}

void OutgoingLetter::AddFile(const std::string& dos_path) {
  texts_.push_back(std::make_unique<std::string>(dos_path));
  auto item = std::make_unique<EMFILEITEM>();
  item->name = texts_.back()->data();
  file_table_.push_back(item.get());
  file_items_.push_back(std::move(item));
}

}  // namespace cli

// A letter the client sends, built as the library expects a client's envelope: status 16,
// sender left to the library, subject in the DOS code page, the text as the file
// qzmail.txt (DOS code page, CR LF lines) in a private temporary directory, every file by
// its DOS path (whose name the platform gives in the DOS code page, as the post office keeps
// file names), every recipient by its address text. Characters the code page lacks take
// their common form ("—" -> "-"); for the rest a warning on stderr names them before the
// letter goes. The records live as long as the object; the library works on its own copy.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/address_items.h"
#include "ulmex/ulmex.h"

namespace cli {

class OutgoingLetter {
 public:
  // Texts in UTF-8; files are host paths. Throws tools::UsageError for bad input.
  OutgoingLetter(const std::vector<std::string>& recipients, const std::string& subject,
                 const std::optional<std::string>& text, const std::vector<std::string>& files);
  ~OutgoingLetter();
  OutgoingLetter(const OutgoingLetter&) = delete;
  OutgoingLetter& operator=(const OutgoingLetter&) = delete;

  const EMENVELOPE& envelope() const { return envelope_; }

 private:
  void AddFile(const std::string& dos_path);
  // The letter's own temporary directory, made on first use and removed with the letter.
  const std::filesystem::path& PrivateDirectory();
  // The DOS path the library takes the file by: its own, or one of a link to it in the
  // letter's directory when its DOS name would reach another file.
  std::string FileDosPath(const std::filesystem::path& host);

  int renamed_files_ = 0;

  std::filesystem::path private_dir_;
  std::vector<std::unique_ptr<std::string>> texts_;  // stable storage for the char* fields
  std::vector<std::unique_ptr<EMFILEITEM>> file_items_;
  std::vector<EMFILEITEM*> file_table_;
  EMFILEITEMARRAY files_{};
  ClientAddressItems recipients_;
  EMENVELOPE envelope_{};
};

}  // namespace cli

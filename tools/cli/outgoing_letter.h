// A letter the client sends, built as the library expects a client's envelope: status 16,
// sender left to the library, subject in the DOS code page, the text as the file
// qzmail.txt (DOS code page, CR LF lines) in a private temporary directory, every file by
// its DOS path, every recipient by its address text. A file whose name is not plain ASCII
// is sent through a link in that directory named in the DOS code page, since the post
// office keeps file names in that code page. The records live as long as the
// object; the library works on its own copy.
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
  // The host file itself, or a link to it under its name in the DOS code page.
  std::filesystem::path UnderDosName(const std::filesystem::path& host);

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

// The letter's text as the file the mail library attaches: "qzmail.txt" (the name the library
// recognises as a letter's text) in a directory of its own, made for this one letter below the
// workstation's C:\WINDOWS\TEMP, so that letters written at the same time by several programs
// never share a file. The directory and the file are deleted with the object.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

inline constexpr const char* kLetterTextName = "qzmail.txt";
inline constexpr const char* kLetterTempRoot = "C:\\WINDOWS\\TEMP";

class LetterTextFile {
 public:
  // Writes the text (code page 866) with CR LF line ends, whether the dialog gave CR LF or a
  // bare LF. ok() is false when no directory or file could be made; nothing is left behind.
  explicit LetterTextFile(std::string_view dos_text);
  ~LetterTextFile();
  LetterTextFile(const LetterTextFile&) = delete;
  LetterTextFile& operator=(const LetterTextFile&) = delete;

  bool ok() const { return !path_.empty(); }
  // DOS path of the file, "C:\WINDOWS\TEMP\VL123456\qzmail.txt".
  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

}  // namespace vantrel

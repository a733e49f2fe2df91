// JSON output of the tools goes through nlohmann::json; this turns the system's code-page
// text into the UTF-8 strings JSON needs, and prints a document the same way everywhere.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tools {

// Text of the post-office files (code page 866) as UTF-8.
std::string DosText(std::string_view cp866);
// Text of ini files and of the screen (code page 1251) as UTF-8.
std::string WinText(std::string_view cp1251);
// Writes the document to stdout, indented, with a line end.
void PrintJson(const nlohmann::json& document);

// Writes an array to stdout one element at a time, as PrintJson writes the whole array, so
// that a long listing never needs to be held in memory: the text goes out in blocks of
// kBlockBytes. Finish closes it; an array left unfinished is closed when the printer is destroyed, so
// stdout always holds a whole document.
class JsonArrayPrinter {
 public:
  JsonArrayPrinter() = default;
  ~JsonArrayPrinter() { Finish(); }
  JsonArrayPrinter(const JsonArrayPrinter&) = delete;
  JsonArrayPrinter& operator=(const JsonArrayPrinter&) = delete;

  void Add(const nlohmann::json& element);
  // An element already written as text at depth 1, put in as it is.
  void AddText(std::string_view element);
  // An element written at depth 1 by `write(std::string&)` straight after the text before it,
  // without a copy of its own.
  template <typename Write>
  void AddWritten(Write&& write) {
    if (finished_) return;
    Put(started_ ? ",\n  " : "[\n  ");
    started_ = true;
    write(pending_);
    if (pending_.size() >= kBlockBytes) Flush();
  }
  void Finish();

 private:
  static constexpr size_t kBlockBytes = 256 * 1024;
  void Put(std::string_view text);
  void Flush();

  std::string pending_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace tools

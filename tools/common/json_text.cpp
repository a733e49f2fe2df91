/*
 * Turns code-page text into UTF-8 and prints JSON to stdout with one fixed layout: indent 2,
 * non-ASCII left as it is, and invalid UTF-8 replaced rather than thrown on. JsonArrayPrinter
 * builds the same text as PrintJson would for a whole array, one element at a time. It collects
 * the text in pending_ and writes it out whenever a block fills, then once more on Finish.
 */
#include "tools/common/json_text.h"

#include <cstdio>

#include "platform/codepage.h"

namespace tools {
namespace {

std::string Dump(const nlohmann::json& document) {
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD instead of making dump
  // throw.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// ASCII is the same in both code pages and in UTF-8: most names, addresses and stamps.
bool Ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string DosText(std::string_view cp866) {
  // Pure ASCII is copied as it is and skips the conversion.
  return Ascii(cp866) ? std::string(cp866) : platform::to_utf8(platform::CodePage::Cp866, cp866);
}
std::string WinText(std::string_view cp1251) {
  return Ascii(cp1251) ? std::string(cp1251) : platform::to_utf8(platform::CodePage::Cp1251, cp1251);
}

void PrintJson(const nlohmann::json& document) {
  Write(Dump(document));
  std::fputc('\n', stdout);
}

void JsonArrayPrinter::Put(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kBlockBytes) Flush();
}

void JsonArrayPrinter::Flush() {
  Write(pending_);
  pending_.clear();
}

void JsonArrayPrinter::Add(const nlohmann::json& element) {
  if (finished_) return;
  // The first element opens the array and later ones are set off with a comma, so no trailing
  // comma is ever written.
  Put(started_ ? ",\n  " : "[\n  ");
  started_ = true;
  // Each line of the element one level deeper, as inside the whole array.
  const std::string text = Dump(element);
  size_t from = 0;
  // Every line after a line break gets two more blanks: "{\n  \"a\": 1\n}" goes out as "{\n
  // \"a\": 1\n  }".
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    Put(std::string_view(text).substr(from, end + 1 - from));
    Put("  ");
  }
  Put(std::string_view(text).substr(from));
}

void JsonArrayPrinter::AddText(std::string_view element) {
  if (finished_) return;
  Put(started_ ? ",\n  " : "[\n  ");
  started_ = true;
  Put(element);
}

void JsonArrayPrinter::Finish() {
  if (finished_) return;
  finished_ = true;
  // An array with no elements prints "[]", as dump prints an empty array.
  Put(started_ ? "\n]\n" : "[]\n");
  Flush();
  std::fflush(stdout);
}

}  // namespace tools

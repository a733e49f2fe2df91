// Names taken from envelopes (stored-file names, recipient, sender and node names) end up
// inside paths of the post office and the local mail directory. An envelope comes from a
// client or from a shared box file another workstation wrote, so such a name must never be
// able to point a path at another directory.
//
// The rule cannot be skipped: the joins of post-office and local mail files (mail_files.h)
// take a PlainName, and a PlainName exists only for a name that passed the check. The
// library's own file names (MAIL.BOX, LOCAL.BOX) are FixedName literals, checked when the
// code is compiled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace envelopes {

// True when the name is not empty and holds no drive, no "\" or "/" and no "..": joined to
// a directory it names a file in that directory.
constexpr bool IsPlainName(std::string_view name) {
  return !name.empty() && name.find_first_of(":\\/") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

class PlainName {
 public:
  // The name when it is plain; else nothing, and a debug line naming what the name was
  // meant for ("stored file", "box", "node", "file").
  static std::optional<PlainName> Check(std::string_view name, const char* what);
  // The same without the debug line, for a look that refuses nothing.
  static std::optional<PlainName> From(std::string_view name);

  // The name of this owner's box file: the name and ".BOX".
  PlainName BoxFile() const { return PlainName(text_ + ".BOX"); }
  const std::string& text() const { return text_; }

 private:
  explicit PlainName(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// A file name written into the library's code, such as "MAIL.BOX": only a plain literal
// compiles.
class FixedName {
 public:
  consteval FixedName(const char* literal) : text_(literal) {  // NOLINT: converts from literals on purpose
    if (!IsPlainName(literal)) throw "not a plain file name";
  }
  const char* text() const { return text_; }

 private:
  const char* text_;
};

}  // namespace envelopes

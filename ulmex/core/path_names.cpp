/*
 * Builds and splits DOS path names with string operations alone, without touching the file system.
 * The helpers find the last component after any separator or drive colon, and the extension dot
 * within that component.
 */
#include "ulmex/core/path_names.h"

namespace ulmex {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Start of the last path component: after the last separator or the drive colon.
size_t NameStart(std::string_view path) {
  size_t at = path.find_last_of("\\/:");
  // For "C:\DIR\A.TXT" the last separator is at 6, so the name starts at 7.
  return at == std::string_view::npos ? 0 : at + 1;
}

// Position of the extension's dot in the name part, or npos.
size_t ExtensionDot(std::string_view path) {
  size_t dot = path.rfind('.');
  // A dot inside a directory, as in "D.X\NAME", lies before the name start, so the path counts as
  // having no extension.
  return dot == std::string_view::npos || dot < NameStart(path) ? std::string_view::npos : dot;
}

}  // namespace

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (!out.empty() && !IsSeparator(out.back())) out += '\\';
  out += name;
  return out;
}

std::string MailFilName(std::string_view directory, std::string_view code) {
  std::string out(directory);
  out += "\\MAILFIL\\m";
  out += code;
  out += ".fil";
  return out;
}

std::string GetExtension(std::string_view path) {
  size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string(" ") : std::string(path.substr(dot + 1));
}

std::string GetFileName(std::string_view path, bool with_extension) {
  std::string_view name = path.substr(NameStart(path));
  if (!with_extension) {
    // The dot is sought only in the name, so "A.B.C" becomes "A.B" and "NAME" is left whole.
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
  }
  return std::string(name);
}

int DriveNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return -1;
}

}  // namespace ulmex

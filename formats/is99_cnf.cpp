#include "formats/is99_cnf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/text_scan.h"

namespace ulmex {
namespace {

constexpr size_t kLineBuffer = 100;

void UpperLatin(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool StartsWith(const std::string& line, const char* keyword) {
  return line.compare(0, std::strlen(keyword), keyword) == 0;
}

// Where a keyword's value begins: one character after the keyword, then blanks, "=" and
// tabs. A line that ends right after the keyword has an empty value.
const char* ValueStart(const std::string& line, const char* keyword) {
  size_t at = std::strlen(keyword);
  if (at >= line.size()) return line.c_str() + line.size();
  return SkipBlanks(line.c_str() + at + 1);
}

// The next three characters, whatever they are (a short line gives its line feed too).
std::string ThreeChars(const char*& p) {
  std::string out;
  while (out.size() < 3 && *p) out += *p++;
  return out;
}

void ApplyLine(std::string line, char drive, Is99Config& c) {
  line.resize(std::strlen(line.c_str()));  // a zero byte ends the line, as in the C buffer
  UpperLatin(line);
  if (StartsWith(line, "IDMAIL")) {
    const char* p = ValueStart(line, "IDMAIL");
    c.node_id = ThreeChars(p);
    c.has_node_id = true;
  } else if (StartsWith(line, "MAILDIR")) {
    std::string value = ValueStart(line, "MAILDIR");
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (!value.empty() && value.front() == '\\') value = std::string(1, drive) + ":" + value;
    if (value.size() >= Is99Config::kMailDirSize) value.resize(Is99Config::kMailDirSize - 1);
    c.mail_dir = value;
    c.has_mail_dir = true;
  } else if (StartsWith(line, "NUMDAYSTORE")) {
    long days = std::strtol(ValueStart(line, "NUMDAYSTORE"), nullptr, 10);
    if (days != 0 && days >= INT16_MIN && days <= INT16_MAX) c.days_to_keep = static_cast<int16_t>(days);
  } else if (StartsWith(line, "CONNECTMAIL")) {
    const char* p = ValueStart(line, "CONNECTMAIL");
    if (c.connected.size() < Is99Config::kMaxNodes) c.connected.push_back(ThreeChars(p));
  } else if (StartsWith(line, "DISCONMAIL")) {
    const char* p = ValueStart(line, "DISCONMAIL");
    std::string node = ThreeChars(p);
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '(' && *p != '[') return;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    std::string gateway = ThreeChars(p);
    for (size_t i = 0; i < c.connected.size(); ++i) {
      if (c.connected[i] == gateway) {
        if (c.remote.size() < Is99Config::kMaxNodes) c.remote.push_back({node, static_cast<uint16_t>(i)});
        return;
      }
    }
  }
}

}  // namespace

Is99Config ParseIs99Cnf(std::string_view text, char drive) {
  Is99Config config;
  size_t at = 0;
  while (at < text.size()) {
    // One read of the line buffer: up to and including a line feed, at most 99 characters.
    size_t limit = std::min(text.size() - at, kLineBuffer - 1);
    size_t lf = text.substr(at, limit).find('\n');
    size_t take = lf == std::string_view::npos ? limit : lf + 1;
    ApplyLine(std::string(text.substr(at, take)), drive, config);
    at += take;
  }
  return config;
}

std::string FormatIs99Cnf(const Is99Config& config) {
  std::string text;
  text += "IDMAIL=" + config.node_id + "\n";
  text += "MAILDIR=" + config.mail_dir + "\n";
  text += "NUMDAYSTORE=" + std::to_string(config.days_to_keep) + "\n";
  for (const std::string& node : config.connected) text += "CONNECTMAIL=" + node + "\n";
  for (const RemoteNode& r : config.remote)
    if (r.gateway < config.connected.size()) text += "DISCONMAIL=" + r.node + " (" + config.connected[r.gateway] + ")\n";
  return text;
}

}  // namespace ulmex

// UTF-8 <-> code pages 1251 and 866 through glibc's iconv. Conversion descriptors are
// opened per call: iconv_t is not safe to share between threads, and the texts are short.
// Both code pages are single-byte, so their text turns into UTF-8 byte by byte through a
// table that iconv fills once per code page (opening a descriptor costs more than a listing
// line's whole conversion).
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

const char* iconv_name(CodePage cp) { return cp == CodePage::Cp1251 ? "CP1251" : "CP866"; }

// Converts in, replacing each sequence that cannot be converted by '?'.
std::string convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  while (src_left > 0) {
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: skip one input byte (and its UTF-8 continuation bytes) and mark it.
    if (dst_left == 0) {
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
    }
    *dst++ = '?';
    --dst_left;
    ++src;
    --src_left;
    while (src_left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80 && std::string_view(from) == "UTF-8") {
      ++src;
      --src_left;
    }
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  iconv_close(cd);
  return out;
}

// The UTF-8 form of each byte of a code page ('?' where the code page has no character).
struct ByteForms {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<unsigned char, 256> lengths{};
};

ByteForms forms_of(CodePage cp) {
  ByteForms forms;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const std::string utf8 = convert("UTF-8", iconv_name(cp), std::string_view(&byte, 1));
    const std::string_view form = utf8.empty() || utf8.size() > 4 ? std::string_view("?") : std::string_view(utf8);
    std::copy(form.begin(), form.end(), forms.bytes[b].begin());
    forms.lengths[b] = static_cast<unsigned char>(form.size());
  }
  return forms;
}

const ByteForms& forms(CodePage cp) {
  static const ByteForms cp1251 = forms_of(CodePage::Cp1251);
  static const ByteForms cp866 = forms_of(CodePage::Cp866);
  return cp == CodePage::Cp1251 ? cp1251 : cp866;
}

const char* interned(CodePage cp, const char* utf8) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> tables[2];
  std::lock_guard lock(mutex);
  auto& table = tables[cp == CodePage::Cp1251 ? 0 : 1];
  auto it = table.find(utf8);
  if (it == table.end()) it = table.emplace(utf8, utf8_to(cp, utf8)).first;
  return it->second.c_str();
}

}  // namespace

std::string utf8_to(CodePage cp, std::string_view utf8) { return convert(iconv_name(cp), "UTF-8", utf8); }
std::string to_utf8(CodePage cp, std::string_view bytes) {
  const ByteForms& f = forms(cp);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.append(f.bytes[b].data(), f.lengths[b]);
  }
  return out;
}

const char* cp1251_literal(const char* utf8) { return interned(CodePage::Cp1251, utf8); }
const char* cp866_literal(const char* utf8) { return interned(CodePage::Cp866, utf8); }

}  // namespace platform

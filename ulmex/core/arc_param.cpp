// Reading of section [ArcParam]: the archiver settings used when envelope files are packed.
#include <cstdlib>
#include <string>

#include "platform/profile.h"
#include "ulmex/core/configuration.h"
#include "ulmex/core/mail_settings.h"

namespace {

constexpr const char* kSection = "ArcParam";
constexpr uint32_t kArcMinFloor = 128;

std::string ReadString(const char* key, const char* fallback, int buffer) {
  std::string value(static_cast<size_t>(buffer) + 1, '\0');
  platform::GetPrivateProfileString(kSection, key, fallback, value.data(), buffer + 1, MailIniPath());
  value.resize(value.find('\0'));
  return value;
}

}  // namespace

void ReadArcParam() {
  ulmex::ArcSettings& arc = ulmex::MutableMailSettings().arc;
  const ulmex::ArcSettings defaults;
  arc.arc = static_cast<int>(platform::GetPrivateProfileInt(kSection, "ARC", defaults.arc, MailIniPath()));
  arc.pack_par = ReadString("PACKPAR", defaults.pack_par.c_str(), 32);
  arc.unpack_par = ReadString("UNPACKPAR", defaults.unpack_par.c_str(), 32);
  arc.arc_ext = ReadString("ARCEXT", defaults.arc_ext.c_str(), 100);
  for (char& c : arc.arc_ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // A size below 128 bytes, or a text that is no number, means 128.
  const long long min = std::strtoll(ReadString("ARCMIN", "512", 30).c_str(), nullptr, 10);
  arc.arc_min = min < kArcMinFloor ? kArcMinFloor : min > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(min);
  arc.ext_pack = static_cast<int>(platform::GetPrivateProfileInt(kSection, "EXTPACK", defaults.ext_pack, MailIniPath()));
  arc.ext_unpack =
      static_cast<int>(platform::GetPrivateProfileInt(kSection, "EXTUNPACK", defaults.ext_unpack, MailIniPath()));
  // A ratio below 1, or a text that is no number, means the default.
  const long long ratio = std::strtoll(ReadString("ARCRATIO", "", 30).c_str(), nullptr, 10);
  arc.unpack_ratio = ratio < 1 ? defaults.unpack_ratio : ratio > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ratio);
}

// date.rec: the last stamp issued in one mail directory. A stamp identifies an envelope
// together with its sender, so no two programs of a post office may issue the same one:
// the file is held exclusively while it is read and rewritten.
#include <cstring>

#include "platform/dos_files.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "formats/counter_codecs.h"
#include "ulmex/envelopes/envelope_counters.h"

namespace envelopes {
namespace {

// A stamp a clock could have issued, with a next second that still fits the stamp (the year
// byte ends with 2155). Anyone may write date.rec: from any other stamp the next second would
// carry into a wrapped year or stay out of range and issue a stamp twice, so it counts as no
// stamp.
bool UsableStamp(const ulmex::TimeStamp& s) {
  const bool in_range = s.day >= 1 && s.day <= 31 && s.month >= 1 && s.month <= 12 && s.hour <= 23 &&
                        s.minute <= 59 && s.second <= 59;
  const bool last_second = s.year == 255 && s.month == 12 && s.day == 31 && s.hour == 23 && s.minute == 59 &&
                           s.second == 59;
  return in_range && !last_second;
}

bool LaterTimeOfDay(const ulmex::TimeStamp& a, const ulmex::TimeStamp& b) {
  if (a.hour != b.hour) return a.hour > b.hour;
  if (a.minute != b.minute) return a.minute > b.minute;
  return a.second > b.second;
}

// Opens date.rec for reading and rewriting without ever truncating it: a missing file is
// first created empty, so two programs that both find it missing cannot wipe the stamp the
// first of them wrote.
ulmex::DosFilePtr OpenDateRec(const std::string& path) {
  if (platform::access(path.c_str(), 0) != 0) {
    const int handle = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYRW);
    if (handle >= 0) platform::close(handle);
  }
  return ulmex::DosFilePtr(ulmex::OpenRetry(path.c_str(), "r+b", SH_DENYRW));
}

}  // namespace

bool NewEnvelopeStampIn(const std::string& mail_dir, ulmex::TimeStamp& stamp) {
  const std::string path = ulmex::JoinPath(mail_dir, "date.rec");
  ulmex::DosFilePtr file = OpenDateRec(path);

  ulmex::TimeStamp last{};
  if (file) {
    uint8_t bytes[kDateRecSize];
    const size_t got = platform::fread(bytes, 1, sizeof bytes, file.get());
    if (auto stored = DecodeDateRec(bytes, got)) std::memcpy(&last, stored->data(), kDateRecSize);
    if (!UsableStamp(last)) last = {};
  }

  ulmex::TimeStamp now{};
  ulmex::StampNow(now);
  ulmex::TimeStamp result{};
  if (ulmex::CompareStamps(now, last) > 0) {
    result = now;
    last = now;
  } else if (LaterTimeOfDay(now, last)) {
    // The clock went back a day or more: keep the later date on file, take today's time.
    result = now;
    last.hour = now.hour;
    last.minute = now.minute;
    last.second = now.second;
  } else {
    ulmex::StampAddSecond(last);
    result = now;
    result.hour = last.hour;
    result.minute = last.minute;
    result.second = last.second;
  }

  bool reserved = false;
  if (file) {
    DateRecBytes bytes;
    std::memcpy(bytes.data(), &last, kDateRecSize);
    const DateRecBytes encoded = EncodeDateRec(bytes);
    platform::fseek(file.get(), 0, SEEK_SET);
    reserved = platform::fwrite(encoded.data(), 1, encoded.size(), file.get()) == encoded.size() &&
               platform::fflush(file.get()) == 0;
  }
  stamp = result;
  return reserved;
}

}  // namespace envelopes

namespace envelopes {

ulmex::TimeStamp* NewEnvelopeStamp(ulmex::TimeStamp* destination, int local) {
  if (destination == nullptr) return nullptr;
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const std::optional<std::string>& dir = local != 0 ? settings.local_mail_dir : settings.post_office_dir;
  if (dir && !dir->empty()) {
    NewEnvelopeStampIn(*dir, *destination);
  } else {
    ulmex::StampNow(*destination);  // nowhere to keep date.rec: the clock alone
  }
  return destination;
}

}  // namespace envelopes

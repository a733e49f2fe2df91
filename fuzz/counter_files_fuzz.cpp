// date.rec and FILES.REC as any program of the post office may have left them (the input is
// both files: date.rec, the separator, FILES.REC). Each counter read is written back so that
// it reads back equal, and the next two draws from the files never give the same stamp or
// the same stored-file number, whatever the files held.
#include <filesystem>

#include "fuzz_support.h"
#include "ulmex/core/time_stamp.h"
#include "formats/counter_codecs.h"
#include "ulmex/envelopes/envelope_counters.h"

namespace {

void CheckCodecs(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (auto stamp = envelopes::DecodeDateRec(data, bytes.size())) {
    const auto written = envelopes::EncodeDateRec(*stamp);
    FUZZ_CHECK(envelopes::DecodeDateRec(written.data(), written.size()) == stamp);
  } else {
    FUZZ_CHECK(bytes.size() < envelopes::kDateRecSize);
  }
  if (auto number = envelopes::DecodeFilesRec(data, bytes.size())) {
    const auto written = envelopes::EncodeFilesRec(*number);
    FUZZ_CHECK(envelopes::DecodeFilesRec(written.data(), written.size()) == number);
  } else {
    FUZZ_CHECK(bytes.size() < envelopes::kFilesRecSize);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = fuzz::Scratch::Get();
  static const bool made = std::filesystem::create_directories(scratch.c() / "MAIL") || true;
  (void)made;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view date_rec = fuzz::TakePart(rest);
  const std::string_view files_rec = fuzz::TakePart(rest);
  CheckCodecs(date_rec);
  CheckCodecs(files_rec);

  fuzz::Scratch::Write(scratch.c() / "MAIL" / "date.rec", date_rec);
  fuzz::Scratch::Write(scratch.c() / "MAIL" / "FILES.REC", files_rec);
  const std::string mail_dir = "C:\\MAIL";

  ulmex::TimeStamp first{}, second{};
  envelopes::NewEnvelopeStampIn(mail_dir, first);
  envelopes::NewEnvelopeStampIn(mail_dir, second);
  FUZZ_CHECK(ulmex::CompareStamps(first, second) != 0);
  const std::string stored = fuzz::Scratch::Read(scratch.c() / "MAIL" / "date.rec");
  FUZZ_CHECK(stored.size() >= envelopes::kDateRecSize);

  envelopes::StoredFileCounter counter;
  const int32_t one = envelopes::NextFileCounterIn(mail_dir, counter, counter.current);
  const int32_t two = envelopes::NextFileCounterIn(mail_dir, counter, one);
  FUZZ_CHECK(!counter.counter_failed);
  FUZZ_CHECK(one >= 0 && one < envelopes::kStoredFileNumbers && two >= 0 && two < envelopes::kStoredFileNumbers);
  FUZZ_CHECK(one != two);
  const std::string files = fuzz::Scratch::Read(scratch.c() / "MAIL" / "FILES.REC");
  const auto kept = envelopes::DecodeFilesRec(reinterpret_cast<const uint8_t*>(files.data()), files.size());
  FUZZ_CHECK(kept && *kept == two);
  return 0;
}

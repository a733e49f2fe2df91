// freg.dbf as the registry's program (or anyone with write access) left it, and the record
// index cached in qzwmail.ini ([QZWMail] Record), which any earlier start may have written:
// the input is the table, then (after the separator) the cached index.
// Header and field descriptors read back equal after a write; a user is found or not found
// alike whatever the cached index says, and a user found is among the registered names.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/profile.h"
#include "ulmex/core/configuration.h"
#include "formats/dbf_file.h"
#include "formats/dbf_format.h"
#include "ulmex/core/user_registry.h"

namespace {

void CheckCodecs(std::string_view bytes) {
  if (bytes.size() >= ulmex::kDbfHeaderSize) {
    uint8_t raw[ulmex::kDbfHeaderSize];
    std::memcpy(raw, bytes.data(), sizeof raw);
    const ulmex::DbfHeader header = ulmex::DecodeDbfHeader(raw);
    uint8_t written[ulmex::kDbfHeaderSize];
    ulmex::EncodeDbfHeader(header, written);
    const ulmex::DbfHeader back = ulmex::DecodeDbfHeader(written);
    FUZZ_CHECK(back.version == header.version && std::memcmp(back.date, header.date, 3) == 0 &&
               back.record_count == header.record_count && back.header_length == header.header_length &&
               back.record_length == header.record_length && back.flags == header.flags);
  }
  for (size_t at = ulmex::kDbfHeaderSize; at + ulmex::kDbfDescriptorSize <= bytes.size() && at < 4096;
       at += ulmex::kDbfDescriptorSize) {
    uint8_t raw[ulmex::kDbfDescriptorSize];
    std::memcpy(raw, bytes.data() + at, sizeof raw);
    const ulmex::DbfField field = ulmex::DecodeDbfField(raw);
    uint8_t written[ulmex::kDbfDescriptorSize];
    ulmex::EncodeDbfField(field, written);
    const ulmex::DbfField back = ulmex::DecodeDbfField(written);
    FUZZ_CHECK(back.name == field.name && back.type == field.type && back.offset == field.offset &&
               back.length == field.length && back.decimals == field.decimals);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = fuzz::Scratch::Get();
  static const bool made = [&] {
    std::filesystem::create_directories(scratch.c() / "PO");
    fuzz::Scratch::Write(scratch.c() / "PO" / "qzwmail.ini", "");
    LocateMailIni("C:\\PO\\qzwmail.ini");
    return true;
  }();
  (void)made;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view table = fuzz::TakePart(rest);
  const std::string cached(fuzz::TakePart(rest).substr(0, 40));
  CheckCodecs(table);

  fuzz::Scratch::Write(scratch.c() / "PO" / "freg.dbf", table);
  const char* path = "C:\\PO\\freg.dbf";
  {
    ulmex::DbfFile file(path);
    if (file.open_flag()) {
      for (int i = 0; i <= file.field_count(); ++i) (void)file.field(i);
      ulmex::DbfRecord record;
      for (bool more = file.FindFirst(1, "IVANOV", record, 0); more; more = file.FindNext(record))
        for (int i = 0; i <= file.field_count() + 1; ++i) (void)file.GetField(i, record);
    }
  }
  const auto names = ulmex::RegisteredUserNames(path);

  fuzz::Scratch::Write(scratch.c() / "PO" / "qzwmail.ini",
                       cached.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos
                           ? "[QZWMail]\r\nRecord=" + cached + "\r\n"
                           : std::string());
  ulmex::DbfRecord record;
  const bool with_cache = ulmex::FindUser(path, "ivanov", "secret", record);
  fuzz::Scratch::Write(scratch.c() / "PO" / "qzwmail.ini", "");
  const bool without_cache = ulmex::FindUser(path, "ivanov", "secret", record);
  FUZZ_CHECK(with_cache == without_cache);
  if (without_cache) FUZZ_CHECK(std::find(names.begin(), names.end(), "IVANOV") != names.end());
  return 0;
}

// The address dictionary's files as any program of the workstation (or a damaged disk) left
// them: the input is the main file qzmail.dic, then (after the separator) the file of the
// gateway "INET" (@INET.dic).
// - Piece by piece, every header, record, link and external addressee read is written and
//   reads back equal.
// - The dictionary loaded from the files, saved into another directory and loaded again, is
//   the same dictionary; a save writes nothing outside its directory.
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/dictionary_file.h"
#include "formats/dictionary_file_format.h"
#include "ulmex/addressbook/dictionary_image.h"

namespace {

namespace dic = ulmex::dicfile;

template <typename Piece, typename Read, typename Write>
void CheckPiece(dic::ByteSource& in, Read read, Write write, bool* whole) {
  Piece piece;
  *whole = read(in, &piece);
  if (!*whole) return;
  dic::StringSink out;
  write(out, piece);
  dic::BufferSource again(out.bytes());
  Piece back;
  FUZZ_CHECK(read(again, &back));
  if constexpr (std::is_same_v<Piece, dic::Header>)
    FUZZ_CHECK(back.maxId == piece.maxId && back.linkCount == piece.linkCount && back.recordCount == piece.recordCount);
  else
    FUZZ_CHECK(back == piece);
}

// Reads a file as the loader does (header, then what the counts promise) and checks each piece.
void CheckPieces(std::string_view bytes, bool main_file) {
  dic::BufferSource in(bytes);
  dic::Header header;
  bool whole = dic::ReadHeader(in, &header);
  if (!whole) return;
  dic::BufferSource head(bytes);
  CheckPiece<dic::Header>(head, dic::ReadHeader, dic::WriteHeader, &whole);
  const int32_t records = header.recordCount < 4096 ? header.recordCount : 4096;
  for (int32_t i = 0; whole && i < records; ++i) {
    if (main_file)
      CheckPiece<dic::MainRecord>(in, dic::ReadMainRecord, dic::WriteMainRecord, &whole);
    else
      CheckPiece<dic::ExternalRecord>(in, dic::ReadExternal, dic::WriteExternal, &whole);
  }
  const int32_t links = main_file && header.linkCount < 4096 ? header.linkCount : 0;
  for (int32_t i = 0; whole && i < links; ++i) CheckPiece<dic::Link>(in, dic::ReadLink, dic::WriteLink, &whole);
}

std::set<std::string> Entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = fuzz::Scratch::Get();
  const auto in_dir = scratch.c() / "DIC";
  const auto out_dir = scratch.c() / "OUT";
  static const bool made = std::filesystem::create_directories(in_dir) || true;
  (void)made;
  std::filesystem::remove_all(out_dir);
  std::filesystem::create_directories(out_dir);
  const std::set<std::string> top_before = Entries(scratch.c());

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string main_file(fuzz::TakePart(rest));
  const std::string gateway_file(fuzz::TakePart(rest));
  CheckPieces(main_file, true);
  CheckPieces(gateway_file, false);

  fuzz::Scratch::Write(in_dir / "qzmail.dic", main_file);
  fuzz::Scratch::Write(in_dir / "@INET.dic", gateway_file);
  ulmex::TAdrDictionary loaded;
  ulmex::ReadDictionaryFiles(loaded, "C:\\DIC\\qzmail.dic");
  ulmex::DictionaryImage image;
  if (!ulmex::TakeImage(loaded, &image)) return 0;  // two gateways would write one file

  FUZZ_CHECK(ulmex::WriteDictionaryFiles(loaded, "C:\\OUT", "qzmail"));
  FUZZ_CHECK(Entries(scratch.c()) == top_before);
  ulmex::TAdrDictionary reloaded;
  ulmex::ReadDictionaryFiles(reloaded, "C:\\OUT\\qzmail.dic");
  ulmex::DictionaryImage again;
  FUZZ_CHECK(ulmex::TakeImage(reloaded, &again));
  if (!(again == image)) {
    std::fprintf(stderr, "maxId %d/%d records %zu/%zu links %zu/%zu gateway files %zu/%zu\n", image.maxId, again.maxId,
                 image.records.size(), again.records.size(), image.links.size(), again.links.size(),
                 image.gatewayFiles.size(), again.gatewayFiles.size());
    for (size_t i = 0; i < image.records.size() && i < again.records.size(); ++i)
      if (!(image.records[i] == again.records[i])) std::fprintf(stderr, "record %zu differs\n", i);
    for (size_t i = 0; i < image.links.size() && i < again.links.size(); ++i)
      if (!(image.links[i] == again.links[i])) std::fprintf(stderr, "link %zu differs\n", i);
    for (size_t i = 0; i < image.gatewayFiles.size() && i < again.gatewayFiles.size(); ++i)
      std::fprintf(stderr, "gateway file %s/%s id %d/%d externals %zu/%zu\n", image.gatewayFiles[i].base.c_str(),
                   again.gatewayFiles[i].base.c_str(), image.gatewayFiles[i].gatewayId, again.gatewayFiles[i].gatewayId,
                   image.gatewayFiles[i].externals.size(), again.gatewayFiles[i].externals.size());
  }
  FUZZ_CHECK(again == image);
  return 0;
}

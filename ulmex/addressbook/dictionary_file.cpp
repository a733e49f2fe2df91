#include "ulmex/addressbook/dictionary_file.h"

#include <strings.h>

#include <cstring>
#include <unordered_set>

#include "platform/dos_files.h"
#include "formats/dictionary_file_format.h"
#include "ulmex/addressbook/dictionary_image.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"

namespace ulmex {

namespace {

// ---- streams as the codec's source and sink -------------------------------------------------

class StreamSource : public dicfile::ByteSource {
 public:
  explicit StreamSource(TFIstream& in) : in_(in) {}
  // The stream yields zeros past the end of the file and says so in its state.
  bool Read(void* out, std::size_t count) override {
    if (in_.state() != kStreamGood) {
      std::memset(out, 0, count);
      return false;
    }
    in_.ReadBytes(out, count);
    return in_.state() == kStreamGood;
  }

 private:
  TFIstream& in_;
};

class StreamSink : public dicfile::ByteSink {
 public:
  explicit StreamSink(TFOstream& out) : out_(out) {}
  void Write(const void* bytes, std::size_t count) override { out_.WriteBytes(bytes, count); }

 private:
  TFOstream& out_;
};

// ---- names ---------------------------------------------------------------------------------

// The part of a path up to and including its last "\", "/" or drive colon: the directory that
// the gateway files of a main file lie in.
std::string DirectoryPrefix(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool Exists(const std::string& path) { return platform::access(path.c_str(), 0) == 0; }

// A save broken off after the file's previous version became its backup and before the new
// one took its name: the new one, written whole before either rename, goes in place.
void FinishBrokenSave(const std::string& stem) {
  const std::string current = stem + ".dic";
  const std::string temporary = stem + ".tmp";
  if (!Exists(current) && Exists(temporary) && Exists(stem + ".bak")) platform::rename(temporary.c_str(), current.c_str());
}

// ---- reading -------------------------------------------------------------------------------

// The main file's records and links, as far as they are there whole.
void ReadMainFile(const std::string& path, DictionaryImage& image) {
  TFIstream in(path.c_str(), kDictionaryBufferSize, kPlainOpen);
  StreamSource source(in);
  dicfile::Header header;
  if (!dicfile::ReadHeader(source, &header)) return;
  image.maxId = header.maxId;
  dicfile::MainRecord record;
  for (int32_t i = 0; i < header.recordCount && dicfile::ReadMainRecord(source, &record); ++i)
    image.records.push_back(record);
  dicfile::Link link;
  for (int32_t i = 0; i < header.linkCount && dicfile::ReadLink(source, &link); ++i) image.links.push_back(link);
}

void ReadGatewayFile(const std::string& path, GatewayFileImage& file) {
  TFIstream in(path.c_str(), kDictionaryBufferSize, kPlainOpen);
  StreamSource source(in);
  dicfile::Header header;
  if (!dicfile::ReadHeader(source, &header)) return;
  dicfile::ExternalRecord record;
  for (int32_t i = 0; i < header.recordCount && dicfile::ReadExternal(source, &record); ++i)
    file.externals.push_back(record);
}

// ---- writing -------------------------------------------------------------------------------

bool WriteTemporary(const std::string& stem, const std::string& bytes) {
  TFOstream out((stem + ".tmp").c_str(), TFOstream::kCreate, kDictionaryBufferSize, kPlainOpen);
  out.WriteBytes(bytes.data(), bytes.size());
  out.Flush();
  return out.state() == kStreamGood;
}

// The previous version becomes the backup (an older backup is deleted; either may fail: no file
// yet), then the new file takes the name. False when it could not (the file held open
// elsewhere): the temporary file is deleted and the previous version stays.
bool PutInPlace(const std::string& stem) {
  const std::string current = stem + ".dic";
  const std::string backup = stem + ".bak";
  const std::string temporary = stem + ".tmp";
  platform::unlink(backup.c_str());
  platform::rename(current.c_str(), backup.c_str());
  if (platform::rename(temporary.c_str(), current.c_str()) == 0) return true;
  platform::unlink(temporary.c_str());
  return false;
}

std::string MainFileBytes(const DictionaryImage& image) {
  dicfile::StringSink sink;
  dicfile::WriteHeader(sink, {image.maxId, static_cast<int32_t>(image.links.size()),
                              static_cast<int32_t>(image.records.size())});
  for (const dicfile::MainRecord& record : image.records) dicfile::WriteMainRecord(sink, record);
  for (const dicfile::Link& link : image.links) dicfile::WriteLink(sink, link);
  return sink.bytes();
}

std::string GatewayFileBytes(const GatewayFileImage& file, int32_t maxId) {
  dicfile::StringSink sink;
  dicfile::WriteHeader(sink, {maxId, 0, static_cast<int32_t>(file.externals.size())});
  for (const dicfile::ExternalRecord& record : file.externals) dicfile::WriteExternal(sink, record);
  return sink.bytes();
}

}  // namespace

void ReadDictionaryFiles(TAdrDictionary& dictionary, const std::string& mainPath, std::vector<std::string>* shared) {
  const std::string directory = DirectoryPrefix(mainPath);
  constexpr std::string_view kDic = ".dic";
  if (mainPath.size() > kDic.size() && strcasecmp(mainPath.c_str() + mainPath.size() - kDic.size(), ".dic") == 0)
    FinishBrokenSave(mainPath.substr(0, mainPath.size() - kDic.size()));

  DictionaryImage image;
  ReadMainFile(mainPath, image);
  // Each gateway's file once, under the first gateway that names it.
  std::unordered_set<std::string> read;
  for (const dicfile::MainRecord& record : image.records) {
    if (record.adrKind != akGateway) continue;
    std::string base = GatewayFileBase(std::string_view(record.name, sizeof record.name));
    if (base.empty() || !read.insert(base).second) continue;
    GatewayFileImage& file = image.gatewayFiles.emplace_back();
    file.base = base;
    file.gatewayId = record.id;
    FinishBrokenSave(directory + base);
    ReadGatewayFile(directory + base + ".dic", file);
  }
  BuildFromImage(dictionary, image, shared);
}

bool WriteDictionaryFiles(TAdrDictionary& dictionary, std::string_view directory, std::string_view base,
                          std::string* clash) {
  dictionary.RecountRecords();
  DictionaryImage image;
  if (!TakeImage(dictionary, &image, clash)) return false;

  std::vector<std::string> stems;
  bool written = true;
  stems.push_back(JoinPath(directory, std::string(base)));
  written = WriteTemporary(stems.back(), MainFileBytes(image));
  for (const GatewayFileImage& file : image.gatewayFiles) {
    if (!written) break;
    stems.push_back(JoinPath(directory, file.base));
    written = WriteTemporary(stems.back(), GatewayFileBytes(file, image.maxId));
  }
  if (!written) {
    for (const std::string& stem : stems) platform::unlink((stem + ".tmp").c_str());
    return false;
  }
  // The gateway files first: the main file, whose change others watch for, comes last.
  for (std::size_t i = stems.size(); i-- > 1;) written &= PutInPlace(stems[i]);
  written &= PutInPlace(stems[0]);
  return written;
}

}  // namespace ulmex

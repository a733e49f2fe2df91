#include "ulmex/addressbook/dictionary_file.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/dos_files.h"
#include "ulmex/addressbook/dictionary_file_format.h"
#include "ulmex/addressbook/tree_lookup.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/text_scan.h"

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

// Deletes the old backup and turns the current file into the backup. Either may fail (no
// file yet, or one held open elsewhere): the new file is written regardless.
void KeepBackup(std::string_view directory, const std::string& base) {
  std::string backup = JoinPath(directory, base + ".bak");
  std::string current = JoinPath(directory, base + ".dic");
  platform::unlink(backup.c_str());
  platform::rename(current.c_str(), backup.c_str());
}

// Links the element in at the tail; a full list cannot take it, and it goes.
void Append(TEList& list, TElement* element) {
  if (!list.Insert(-1, element)) delete element;
}

// ---- reading -------------------------------------------------------------------------------

void ReadRecords(TAdrDictionary& dictionary, dicfile::ByteSource& in, int32_t count) {
  dicfile::MainRecord stored;
  for (int32_t i = 0; i < count && dicfile::ReadMainRecord(in, &stored); ++i) {
    auto* record = new TAddresse;
    record->SetDescriptionBytes(std::string_view(stored.description, sizeof stored.description));
    record->adrKind = stored.adrKind;
    record->SetId(stored.id);
    record->flag = stored.flag;
    std::memcpy(record->reserved, stored.reserved, sizeof record->reserved);
    record->SetName(std::string_view(stored.name, sizeof stored.name));
    record->SetHost(std::string_view(stored.host, sizeof stored.host));
    TAdrList& list = stored.adrKind == akGroup     ? dictionary.groups
                     : stored.adrKind == akGateway ? dictionary.gateways
                                                   : dictionary.individuals;
    Append(list, record);
  }
}

void ReadGatewayFile(TAdrDictionary& dictionary, TAddresse& gateway, const std::string& path) {
  TFIstream in(path.c_str(), kDictionaryBufferSize, kPlainOpen);
  StreamSource source(in);
  dicfile::Header header;
  if (!dicfile::ReadHeader(source, &header)) return;
  dicfile::ExternalRecord stored;
  for (int32_t i = 0; i < header.recordCount && dicfile::ReadExternal(source, &stored); ++i) {
    auto* record = new TExtAddresse;
    record->flag = 0;
    record->SetId(stored.id);
    record->gatewayId = gateway.id();
    record->gateway = &gateway;
    record->SetAddress(stored.address);
    record->SetDescriptionBytes(std::string_view(stored.description, sizeof stored.description));
    Append(dictionary.externals, record);
  }
}

void ReadLinks(TAdrDictionary& dictionary, dicfile::ByteSource& in, int32_t count) {
  dicfile::Link link;
  for (int32_t i = 0; i < count && dicfile::ReadLink(in, &link); ++i)
    if (!dictionary.LinkMember(link.groupId, link.memberId)) break;
}

// ---- writing -------------------------------------------------------------------------------

dicfile::MainRecord StoredForm(const TAddresse& record) {
  dicfile::MainRecord stored;
  std::memcpy(stored.description, record.description(), sizeof stored.description);
  stored.adrKind = record.adrKind;
  stored.id = record.id();
  stored.flag = record.flag;
  std::memcpy(stored.reserved, record.reserved, sizeof stored.reserved);
  std::memcpy(stored.name, record.name(), sizeof stored.name);
  std::memcpy(stored.host, record.host(), sizeof stored.host);
  return stored;
}

// The records of the main file: groups, gateways, individual addressees, each in list order.
std::vector<const TAddresse*> MainRecords(const TAdrDictionary& dictionary) {
  std::vector<const TAddresse*> records;
  records.reserve(static_cast<std::size_t>(dictionary.groups.count + dictionary.gateways.count +
                                           dictionary.individuals.count));
  for (const TAdrList* list : {&dictionary.groups, &dictionary.gateways, &dictionary.individuals})
    for (TElement* element = list->head; element; element = element->next)
      if (auto* record = dynamic_cast<const TAddresse*>(element)) records.push_back(record);
  return records;
}

// One link per element of each group's node, groups in list order. An element whose record
// has gone is left out.
std::vector<dicfile::Link> Links(TAdrDictionary& dictionary) {
  std::vector<dicfile::Link> links;
  for (TElement* element = dictionary.groups.head; element; element = element->next) {
    auto* group = static_cast<TBaseAdr*>(element);
    TEList* node = dictionary.FindKnot(group->id());
    if (!node || RecordOf(node) != group) continue;
    for (TElement* member = node->head; member; member = member->next)
      if (TBaseAdr* record = RecordOf(member)) links.push_back({group->id(), record->id()});
  }
  return links;
}

// Each gateway's own node: the one at the top of the tree. (Looking it up by id could give a
// group that lists the gateway as a member.) Should a gateway have several, the last one is
// the node that holds its external addressees.
std::unordered_map<const TBaseAdr*, TEList*> GatewayNodes(TAdrDictionary& dictionary) {
  std::unordered_map<const TBaseAdr*, TEList*> nodes;
  for (TElement* element = dictionary.tree.tail; element; element = element->prev) {
    if (element->kind != kKindList) continue;
    TBaseAdr* record = RecordOf(element);
    if (record && record->adrKind == akGateway) nodes.emplace(record, static_cast<TEList*>(element));
  }
  return nodes;
}

bool Finish(TFOstream& out) {
  out.Flush();
  return out.state() == kStreamGood;
}

bool WriteGatewayFile(std::string_view directory, const std::string& base, TEList* node, int32_t maxId) {
  std::vector<dicfile::ExternalRecord> records;
  for (TElement* element = node ? node->head : nullptr; element; element = element->next) {
    auto* external = dynamic_cast<const TExtAddresse*>(RecordOf(element));
    if (!external) continue;
    dicfile::ExternalRecord& stored = records.emplace_back();
    stored.gatewayId = external->gatewayId;
    stored.id = external->id();
    stored.address = external->address();
    std::memcpy(stored.description, external->description(), sizeof stored.description);
  }
  KeepBackup(directory, base);
  TFOstream out(JoinPath(directory, base + ".dic").c_str(), TFOstream::kCreate, kDictionaryBufferSize, kPlainOpen);
  StreamSink sink(out);
  dicfile::WriteHeader(sink, {maxId, 0, static_cast<int32_t>(records.size())});
  for (const dicfile::ExternalRecord& stored : records) dicfile::WriteExternal(sink, stored);
  return Finish(out);
}

}  // namespace

std::string GatewayFileBase(const TAddresse& gateway) {
  char name[kNameWidth + 1];
  std::memcpy(name, gateway.name(), sizeof name);
  TrimRight(name);
  if (std::strpbrk(name, "\\/:")) return std::string();
  return std::string("@") + name;
}

void ReadDictionaryFiles(TAdrDictionary& dictionary, const std::string& mainPath) {
  TFIstream in(mainPath.c_str(), kDictionaryBufferSize, kPlainOpen);
  StreamSource source(in);
  dicfile::Header header;
  if (dicfile::ReadHeader(source, &header)) {
    ReadRecords(dictionary, source, header.recordCount);
    std::string directory = DirectoryPrefix(mainPath);
    for (TElement* element = dictionary.gateways.head; element; element = element->next) {
      auto* gateway = dynamic_cast<TAddresse*>(element);
      std::string base = gateway ? GatewayFileBase(*gateway) : std::string();
      if (!base.empty()) ReadGatewayFile(dictionary, *gateway, directory + base + ".dic");
    }
    ReadLinks(dictionary, source, header.linkCount);
  }
  dictionary.CompleteTree();
}

bool WriteDictionaryFiles(TAdrDictionary& dictionary, std::string_view directory, std::string_view base) {
  const std::string mainBase(base);
  KeepBackup(directory, mainBase);
  dictionary.RecountRecords();

  const int32_t maxId = dictionary.MaxId();
  const std::vector<const TAddresse*> records = MainRecords(dictionary);
  const std::vector<dicfile::Link> links = Links(dictionary);
  bool written;
  {
    TFOstream out(JoinPath(directory, mainBase + ".dic").c_str(), TFOstream::kCreate, kDictionaryBufferSize,
                  kPlainOpen);
    StreamSink sink(out);
    dicfile::WriteHeader(sink, {maxId, static_cast<int32_t>(links.size()), static_cast<int32_t>(records.size())});
    for (const TAddresse* record : records) dicfile::WriteMainRecord(sink, StoredForm(*record));
    for (const dicfile::Link& link : links) dicfile::WriteLink(sink, link);
    written = Finish(out);
  }

  const auto nodes = GatewayNodes(dictionary);
  for (TElement* element = dictionary.gateways.head; element; element = element->next) {
    auto* gateway = dynamic_cast<TAddresse*>(element);
    std::string gatewayBase = gateway ? GatewayFileBase(*gateway) : std::string();
    if (gatewayBase.empty()) continue;
    auto node = nodes.find(gateway);
    written &= WriteGatewayFile(directory, gatewayBase, node == nodes.end() ? nullptr : node->second, maxId);
  }
  return written;
}

}  // namespace ulmex

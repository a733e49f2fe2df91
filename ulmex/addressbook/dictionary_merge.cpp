#include "ulmex/addressbook/dictionary_merge.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ulmex/addressbook/address_records.h"
#include "ulmex/addressbook/gateway_names.h"

namespace ulmex {

namespace {

// One record of an image with everything that counts as its value.
struct Entry {
  bool external = false;
  dicfile::MainRecord main;
  std::vector<int32_t> members;  // of a group, in link order
  dicfile::ExternalRecord ext;
  int32_t gatewayId = 0;  // of an external addressee: the gateway whose file holds it

  int32_t id() const { return external ? ext.id : main.id; }
  bool operator==(const Entry& other) const {
    if (external != other.external) return false;
    if (external) return ext == other.ext && gatewayId == other.gatewayId;
    return main == other.main && members == other.members;
  }
};

// The entries of an image in its order (main records, then each file's addressees), with an
// index by id. False when an id is there twice.
struct Entries {
  std::vector<Entry> list;
  std::unordered_map<int32_t, std::size_t> byId;

  bool Take(const DictionaryImage& image) {
    std::unordered_map<int32_t, std::vector<int32_t>> members;
    for (const dicfile::Link& link : image.links) members[link.groupId].push_back(link.memberId);
    for (const dicfile::MainRecord& record : image.records) {
      Entry& entry = list.emplace_back();
      entry.main = record;
      if (record.adrKind == akGroup) {
        auto found = members.find(record.id);
        if (found != members.end()) entry.members = found->second;
      }
    }
    for (const GatewayFileImage& file : image.gatewayFiles)
      for (const dicfile::ExternalRecord& record : file.externals) {
        Entry& entry = list.emplace_back();
        entry.external = true;
        entry.ext = record;
        entry.gatewayId = file.gatewayId;
      }
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!byId.emplace(list[i].id(), i).second) return false;
    return true;
  }
  const Entry* Find(int32_t id) const {
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : &list[found->second];
  }
};

MergeResult Conflict(int32_t id, std::string reason) { return MergeResult{std::nullopt, id, std::move(reason)}; }

int Section(const dicfile::MainRecord& record) {
  return record.adrKind == akGroup ? 0 : record.adrKind == akGateway ? 1 : 2;
}

}  // namespace

MergeResult MergeImages(const DictionaryImage& base, const DictionaryImage& ours, const DictionaryImage& theirs) {
  Entries b, o, t;
  if (!b.Take(base) || !o.Take(ours) || !t.Take(theirs)) return Conflict(0, "номер записи повторяется");

  // The records of the result, in order: theirs as they stand or as we changed them, then ours
  // that they never saw.
  std::vector<const Entry*> result;
  for (const Entry& their : t.list) {
    const Entry* was = b.Find(their.id());
    const Entry* our = o.Find(their.id());
    if (was && our) {
      if (*our == *was || *our == their) {
        result.push_back(&their);
      } else if (their == *was) {
        result.push_back(our);
      } else {
        return Conflict(their.id(), "изменена обеими программами");
      }
    } else if (was) {  // we deleted it
      if (!(their == *was)) return Conflict(their.id(), "удалена здесь, изменена другой программой");
    } else if (our) {  // both added this id
      if (!(*our == their)) return Conflict(their.id(), "добавлена обеими программами");
      result.push_back(&their);
    } else {  // they added it
      result.push_back(&their);
    }
  }
  for (const Entry& our : o.list) {
    if (t.Find(our.id())) continue;
    const Entry* was = b.Find(our.id());
    if (!was) {
      result.push_back(&our);  // we added it
    } else if (!(our == *was)) {
      return Conflict(our.id(), "изменена здесь, удалена другой программой");
    }  // else they deleted it
  }

  // The files: main records by section, links by group, addressees by gateway.
  std::unordered_set<int32_t> ids;
  std::unordered_set<int32_t> gateways;
  for (const Entry* entry : result) {
    ids.insert(entry->id());
    if (!entry->external && entry->main.adrKind == akGateway) gateways.insert(entry->id());
  }
  DictionaryImage merged;
  for (int section = 0; section < 3; ++section)
    for (const Entry* entry : result)
      if (!entry->external && Section(entry->main) == section) merged.records.push_back(entry->main);
  // Links group by group, in the order of the groups' records.
  std::unordered_map<int32_t, const Entry*> byId;
  for (const Entry* entry : result) byId.emplace(entry->id(), entry);
  for (const dicfile::MainRecord& record : merged.records) {
    if (record.adrKind != akGroup) continue;
    for (int32_t member : byId.at(record.id)->members) {
      if (!ids.count(member)) return Conflict(record.id, "участника группы больше нет");
      merged.links.push_back({record.id, member});
    }
  }
  std::unordered_map<int32_t, std::vector<const dicfile::ExternalRecord*>> externals;
  for (const Entry* entry : result) {
    if (!entry->external) continue;
    if (!gateways.count(entry->gatewayId))
      return Conflict(entry->id(), "шлюза адресата больше нет");
    externals[entry->gatewayId].push_back(&entry->ext);
  }
  std::unordered_set<std::string> files;
  for (const dicfile::MainRecord& record : merged.records) {
    if (record.adrKind != akGateway) continue;
    std::string base = GatewayFileBase(std::string_view(record.name, sizeof record.name));
    if (base.empty()) continue;
    GatewayFileImage file{base, record.id, {}};
    for (const dicfile::ExternalRecord* external : externals[record.id]) file.externals.push_back(*external);
    if (files.insert(base).second) {
      merged.gatewayFiles.push_back(std::move(file));
    } else if (!file.externals.empty()) {
      return Conflict(record.id, "два шлюза пишут один файл");
    }
  }
  for (std::size_t i = 0; i < result.size(); ++i)
    merged.maxId = i == 0 ? result[i]->id() : std::max(merged.maxId, result[i]->id());
  return MergeResult{std::move(merged), 0, {}};
}

}  // namespace ulmex

// The address model at the size of a large post office's dictionary: 10,000 addressees,
// 1,000 nested groups, 20 gateways with 2,000 external addressees and 30,000 links, built the
// way the dictionary file is read (records, then links, then the rest of the tree), and looked
// up by id, name, description and address.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "numbered_text.h"
#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {
namespace {

// These counts set the model's size, and kLinks must equal the group-to-group links plus the
// member links that BuildDictionary spreads, or the build aborts.
constexpr int kIndividuals = 10000;
constexpr int kGroups = 1000;
constexpr int kGateways = 20;
constexpr int kExternals = 2000;
constexpr int kLinks = 30000;

// Each kind takes a run of ids right after the previous one: addressees 1..10000, groups
// 10001..11000, gateways 11001..11020, external addressees 11021..13020.
constexpr int32_t kFirstIndividual = 1;
constexpr int32_t kFirstGroup = kFirstIndividual + kIndividuals;
constexpr int32_t kFirstGateway = kFirstGroup + kGroups;
constexpr int32_t kFirstExternal = kFirstGateway + kGateways;

// The look-up benchmarks rebuild their keys with these same functions so they match what was
// stored; hosts repeat every 50 addressees, so addressees 3 and 53 share a host.
std::string IndividualName(int i) { return Numbered("U%06d", i); }
std::string IndividualHost(int i) { return Numbered("H%02d", i % 50); }
std::string GroupName(int i) { return Numbered("Group %04d", i); }
std::string ExternalAddress(int i) { return Numbered("user%05d@example.org", i); }

// Fills kind, id, name, host and description of a fresh record, which the caller then inserts into
// one of the dictionary's lists.
TAddresse* NewAddresse(uint8_t kind, int32_t id, const std::string& name, const std::string& host,
                       const std::string& description) {
  auto* record = new TAddresse;
  record->adrKind = kind;
  record->SetId(id);
  record->SetName(name);
  record->SetHost(host);
  record->SetDescription(description);
  return record;
}

std::unique_ptr<TAdrDictionary> BuildDictionary() {
  auto d = std::make_unique<TAdrDictionary>();
  for (int i = 0; i < kIndividuals; ++i)
    d->individuals.Insert(-1, NewAddresse(akIndividual, kFirstIndividual + i, IndividualName(i), IndividualHost(i),
                                          Numbered("Addressee %05d", i)));
  for (int i = 0; i < kGroups; ++i) d->groups.Insert(-1, NewAddresse(akGroup, kFirstGroup + i, "", "", GroupName(i)));
  for (int i = 0; i < kGateways; ++i)
    d->gateways.Insert(-1, NewAddresse(akGateway, kFirstGateway + i, Numbered("GATE%02d", i), "GW",
                                       Numbered("Gateway %02d", i)));
  for (int i = 0; i < kExternals; ++i) {
    auto* record = new TExtAddresse;
    record->SetId(kFirstExternal + i);
    // External addressee i goes to gateway i % 20, so each gateway gets 100 of them; the gateway
    // pointer is found by id, so the gateways list must be filled first.
    record->gatewayId = kFirstGateway + i % kGateways;
    record->gateway = static_cast<TAddresse*>(FindById(d->gateways, record->gatewayId));
    record->SetAddress(ExternalAddress(i));
    record->SetDescription(ExternalAddress(i));
    d->externals.Insert(-1, record);
  }

  // Links in file order: for each group its sub-groups (a tree four wide) and its members.
  int links = 0;
  int member = 0;
  // A tree of 1000 groups has 999 group-to-group links (every group but group 0 has one parent),
  // which leaves 30000 - 999 = 29001 member links.
  const int memberLinks = kLinks - (kGroups - 1);
  for (int g = 0; g < kGroups; ++g) {
    // Group g takes groups 4g+1 to 4g+4 below kGroups: group 249 gets only 997, 998 and 999, and
    // groups 250 and up get none.
    for (int child = 4 * g + 1; child <= 4 * g + 4 && child < kGroups; ++child, ++links)
      d->LinkMember(kFirstGroup + g, kFirstGroup + child);
    // 29001 / 1000 = 29 links each, plus one for the groups below 29001 % 1000 = 1, so group 0
    // gets 30 and the rest 29.
    int share = memberLinks / kGroups + (g < memberLinks % kGroups ? 1 : 0);
    for (int k = 0; k < share; ++k, ++links, ++member) {
      // Every tenth member is an external addressee, the rest individual addressees.
      int32_t id = member % 10 == 9 ? kFirstExternal + (member * 7) % kExternals
                                    : kFirstIndividual + (member * 13) % kIndividuals;
      d->LinkMember(kFirstGroup + g, id);
    }
  }
  // Runs only after every link is in place, as when the file is read.
  d->CompleteTree();
  // Guards the arithmetic above if a constant is changed.
  if (links != kLinks) std::abort();
  return d;
}

TAdrDictionary& Shared() {
  // Built on the first call only, before that benchmark's timed loop, and kept to the end of the
  // run, so the look-up benchmarks never pay for the build.
  static std::unique_ptr<TAdrDictionary> dictionary = BuildDictionary();
  return *dictionary;
}

void BM_BuildDictionary(benchmark::State& state) {
  for (auto _ : state) {
    // The dictionary is destroyed at the end of each iteration, so freeing it is timed too.
    auto d = BuildDictionary();
    benchmark::DoNotOptimize(d.get());
  }
}
BENCHMARK(BM_BuildDictionary)->Unit(benchmark::kMillisecond);

void BM_FindById(benchmark::State& state) {
  TAdrDictionary& d = Shared();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindById(d.individuals, kFirstIndividual + i));
    // 7919 is prime and coprime with 10000, so the loop visits every addressee once per 10000
    // steps in a scattered order.
    i = (i + 7919) % kIndividuals;
  }
}
BENCHMARK(BM_FindById);

void BM_FindAddressee(benchmark::State& state) {
  TAdrDictionary& d = Shared();
  std::vector<std::pair<std::string, std::string>> keys;
  // Every 97th addressee gives 104 keys, taken in turn.
  for (int i = 0; i < kIndividuals; i += 97) keys.emplace_back(IndividualName(i), IndividualHost(i));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.FindAddressee(keys[i].first.c_str(), keys[i].second.c_str()));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_FindAddressee);

void BM_FindExternal(benchmark::State& state) {
  TAdrDictionary& d = Shared();
  std::vector<std::string> keys;
  // Every 37th external address gives 55 keys, the same strings that were stored as addresses.
  for (int i = 0; i < kExternals; i += 37) keys.push_back(ExternalAddress(i));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.FindExternal(keys[i].c_str()));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_FindExternal);

void BM_FindGroupByName(benchmark::State& state) {
  TAdrDictionary& d = Shared();
  std::vector<std::string> keys;
  // Every 13th group gives 77 names.
  for (int i = 0; i < kGroups; i += 13) keys.push_back(GroupName(i));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.FindGroup(keys[i].c_str()));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_FindGroupByName);

void BM_FindKnotIndexed(benchmark::State& state) {
  TAdrDictionary& d = Shared();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.FindKnot(kFirstGroup + i));
    // Stride 211 is coprime with 1000, so every group is reached.
    i = (i + 211) % kGroups;
  }
}
BENCHMARK(BM_FindKnotIndexed);

// The same question answered by walking the tree, for comparison.
void BM_FindKnotWalk(benchmark::State& state) {
  TAdrDictionary& d = Shared();
  int i = 0;
  for (auto _ : state) {
    // The same id looked up from the tree's root, in microseconds where the member look-up is
    // reported in the default unit.
    benchmark::DoNotOptimize(FindKnot(&d.tree, kFirstGroup + i));
    i = (i + 211) % kGroups;
  }
}
BENCHMARK(BM_FindKnotWalk)->Unit(benchmark::kMicrosecond);

void BM_MaxId(benchmark::State& state) {
  TAdrDictionary& d = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(d.MaxId());
}
BENCHMARK(BM_MaxId);

void BM_CountTree(benchmark::State& state) {
  TAdrDictionary& d = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(CountTree(&d.tree, 0));
}
BENCHMARK(BM_CountTree)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ulmex

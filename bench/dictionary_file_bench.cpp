// Reading and writing the dictionary files of a large post office's dictionary: 10,000
// addressees, 1,000 nested groups, 20 gateways with 2,000 external addressees and 30,000
// links, on a workstation's drive C: in a temporary directory.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "fixtures/address_records.h"
#include "fixtures/post_office.h"
#include "numbered_text.h"
#include "ulmex/addressbook/dictionary_file.h"

namespace ulmex {
namespace {

constexpr int kIndividuals = 10000;
constexpr int kGroups = 1000;
constexpr int kGateways = 20;
constexpr int kExternals = 2000;
constexpr int kLinks = 30000;

constexpr int32_t kFirstIndividual = 1;
constexpr int32_t kFirstGroup = kFirstIndividual + kIndividuals;
constexpr int32_t kFirstGateway = kFirstGroup + kGroups;
constexpr int32_t kFirstExternal = kFirstGateway + kGateways;

const std::string kDir = "C:\\LOCALMAIL";

using fixtures::AddAddresse;

// Groups form a tree ten wide (group i lies in group (i - 1) / 10); the links that are left
// spread addressees and external addressees over the groups.
std::unique_ptr<TAdrDictionary> BuildDictionary() {
  auto d = std::make_unique<TAdrDictionary>();
  for (int i = 0; i < kIndividuals; ++i)
    AddAddresse(d->individuals, akIndividual, kFirstIndividual + i, Numbered("U%06d", i), Numbered("H%02d", i % 50),
                Numbered("Addressee %05d", i));
  for (int i = 0; i < kGroups; ++i) AddAddresse(d->groups, akGroup, kFirstGroup + i, "", "", Numbered("Group %04d", i));
  for (int i = 0; i < kGateways; ++i)
    AddAddresse(d->gateways, akGateway, kFirstGateway + i, Numbered("GATE%02d", i), "GW", Numbered("Gateway %02d", i));
  for (int i = 0; i < kExternals; ++i) {
    auto* record = new TExtAddresse;
    record->SetId(kFirstExternal + i);
    record->gatewayId = kFirstGateway + i % kGateways;
    record->gateway = static_cast<TAddresse*>(FindById(d->gateways, record->gatewayId));
    record->SetAddress(Numbered("user%05d@example.org", i));
    record->SetDescription(Numbered("External %05d", i));
    d->externals.Insert(-1, record);
  }
  int links = 0;
  for (int i = 1; i < kGroups; ++i, ++links) d->LinkMember(kFirstGroup + (i - 1) / 10, kFirstGroup + i);
  for (int k = 0; links < kLinks; ++k, ++links) {
    int32_t member = k % 10 == 9 ? kFirstExternal + k % kExternals : kFirstIndividual + (k * 7) % kIndividuals;
    d->LinkMember(kFirstGroup + k % kGroups, member);
  }
  d->CompleteTree();
  return d;
}

class DictionaryFiles : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State&) override {
    ws = std::make_unique<fixtures::Workstation>(fixtures::WorkstationSpec{});
    fixtures::WriteFile(ws->c_path("LOCALMAIL\\placeholder"), "");
    dictionary = BuildDictionary();
    WriteDictionaryFiles(*dictionary, kDir, "qzmail");
  }
  void TearDown(benchmark::State&) override {
    dictionary.reset();
    ws.reset();
  }

  std::unique_ptr<fixtures::Workstation> ws;
  std::unique_ptr<TAdrDictionary> dictionary;
};

BENCHMARK_DEFINE_F(DictionaryFiles, Load)(benchmark::State& state) {
  for (auto _ : state) {
    TAdrDictionary loaded;
    ReadDictionaryFiles(loaded, kDir + "\\qzmail.dic");
    benchmark::DoNotOptimize(loaded.tree.count);
    if (loaded.individuals.count != kIndividuals || loaded.externals.count != kExternals)
      state.SkipWithError("dictionary not read whole");
  }
}

BENCHMARK_DEFINE_F(DictionaryFiles, Save)(benchmark::State& state) {
  for (auto _ : state)
    if (!WriteDictionaryFiles(*dictionary, kDir, "qzmail")) state.SkipWithError("save failed");
}

BENCHMARK_REGISTER_F(DictionaryFiles, Load)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(DictionaryFiles, Save)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ulmex

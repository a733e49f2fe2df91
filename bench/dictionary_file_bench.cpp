// Reading, writing and looking up the dictionary of a post office of N addressees (1,000,
// 10,000 and 32,000: a list holds at most 32,767 entries, so 32,000 addressees with their
// groups, external addressees and 96,000 links is about the largest dictionary there is):
// N/10 nested groups, 20 gateways with N/5 external addressees and 3N links, on a workstation's drive C: in a temporary directory. Beside them, the anchor
// ReadFiles reads the same files whole through the platform's streams. The counter
// per_entry (time over N) and heap_per_entry of Load should stay flat as N grows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/address_records.h"
#include "fixtures/post_office.h"
#include "numbered_text.h"
#include "platform/dos_files.h"
#include "ulmex/addressbook/dictionary_file.h"

namespace ulmex {
namespace {

constexpr int kGateways = 20;

// The sizes of a dictionary of `individuals` addressees.
struct Shape {
  explicit Shape(int individuals)
      : kIndividuals(individuals),
        kGroups(individuals / 10),
        kExternals(individuals / 5),
        kLinks(3 * individuals),
        kFirstGroup(kFirstIndividual + kIndividuals),
        kFirstGateway(kFirstGroup + kGroups),
        kFirstExternal(kFirstGateway + kGateways) {}
  int kIndividuals, kGroups, kExternals, kLinks;
  static constexpr int32_t kFirstIndividual = 1;
  int32_t kFirstGroup, kFirstGateway, kFirstExternal;
};

const std::string kDir = "C:\\LOCALMAIL";

using fixtures::AddAddresse;

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Groups form a tree ten wide (group i lies in group (i - 1) / 10); the links that are left
// spread addressees and external addressees over the groups.
std::unique_ptr<TAdrDictionary> BuildDictionary(const Shape& shape) {
  const auto& [kIndividuals, kGroups, kExternals, kLinks, kFirstGroup, kFirstGateway, kFirstExternal] = shape;
  constexpr int32_t kFirstIndividual = Shape::kFirstIndividual;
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
  void SetUp(benchmark::State& state) override {
    shape = std::make_unique<Shape>(static_cast<int>(state.range(0)));
    ws = std::make_unique<fixtures::Workstation>(fixtures::WorkstationSpec{});
    fixtures::WriteFile(ws->c_path("LOCALMAIL\\placeholder"), "");
    dictionary = BuildDictionary(*shape);
    WriteDictionaryFiles(*dictionary, kDir, "qzmail");
  }
  void TearDown(benchmark::State&) override {
    dictionary.reset();
    ws.reset();
  }
  void PerEntry(benchmark::State& state) const {
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(shape->kIndividuals),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }

  std::unique_ptr<Shape> shape;
  std::unique_ptr<fixtures::Workstation> ws;
  std::unique_ptr<TAdrDictionary> dictionary;
};

BENCHMARK_DEFINE_F(DictionaryFiles, Load)(benchmark::State& state) {
  size_t heap = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    TAdrDictionary loaded;
    ReadDictionaryFiles(loaded, kDir + "\\qzmail.dic");
    heap = HeapInUse() - before;
    benchmark::DoNotOptimize(loaded.tree.count);
    if (loaded.individuals.count != shape->kIndividuals || loaded.externals.count != shape->kExternals)
      state.SkipWithError("dictionary not read whole");
  }
  PerEntry(state);
  state.counters["heap_per_entry"] = static_cast<double>(heap) / shape->kIndividuals;
}

BENCHMARK_DEFINE_F(DictionaryFiles, Save)(benchmark::State& state) {
  for (auto _ : state)
    if (!WriteDictionaryFiles(*dictionary, kDir, "qzmail")) state.SkipWithError("save failed");
  PerEntry(state);
}

// One look-up of each kind a send or a dialog makes: an addressee by name and node, an
// external addressee by address, a record by id.
BENCHMARK_DEFINE_F(DictionaryFiles, Lookup)(benchmark::State& state) {
  const int n = shape->kIndividuals;
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<std::string> externals;
  for (int i = 0; i < n; i += n / 100) names.emplace_back(Numbered("U%06d", i), Numbered("H%02d", i % 50));
  for (int i = 0; i < shape->kExternals; i += shape->kExternals / 100) externals.push_back(Numbered("user%05d@example.org", i));
  size_t k = 0;
  int id = 0;
  for (auto _ : state) {
    if (!dictionary->FindAddressee(names[k % names.size()].first.c_str(), names[k % names.size()].second.c_str()) ||
        !dictionary->FindExternal(externals[k % externals.size()].c_str()) ||
        !FindById(dictionary->individuals, Shape::kFirstIndividual + id)) {
      state.SkipWithError("not found");
      break;
    }
    ++k;
    id = (id + 7919) % n;
  }
}

// The anchor: the dictionary's files read whole, as `cat` would.
BENCHMARK_DEFINE_F(DictionaryFiles, ReadFiles)(benchmark::State& state) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(ws->c_path("LOCALMAIL")))
    if (entry.path().extension() == ".dic") files.push_back(kDir + "\\" + entry.path().filename().string());
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : files) {
      platform::DosFile* file = platform::_fsopen(name.c_str(), "rb", SH_DENYNONE);
      size_t got;
      while ((got = platform::fread(buffer.data(), 1, buffer.size(), file)) > 0) total += got;
      platform::fclose(file);
    }
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK_REGISTER_F(DictionaryFiles, Load)->Arg(1000)->Arg(10000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(DictionaryFiles, Save)->Arg(1000)->Arg(10000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(DictionaryFiles, Lookup)->Arg(1000)->Arg(10000)->Arg(32000);
BENCHMARK_REGISTER_F(DictionaryFiles, ReadFiles)->Arg(1000)->Arg(10000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ulmex

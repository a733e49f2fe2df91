// What sharing the dictionary files between programs costs on a large dictionary (10,000
// addressees, 1,000 groups, 20 gateways with 2,000 external addressees): the check on each
// use when nobody else saved, a reload after another program's save, the comparison that
// tells whether a program holds changes of its own, and a save that merges.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "fixtures/address_records.h"
#include "fixtures/post_office.h"
#include "numbered_text.h"
#include "ulmex/addressbook/dictionary_file.h"
#include "ulmex/addressbook/dictionary_sharing.h"

namespace ulmex {
namespace {

// The workstation's drive C path where both SharedDictionary instances find the files.
const std::string kDir = "C:\\LOCALMAIL";

using fixtures::AddAddresse;

// Ids: addressees 1.., groups 20001.., gateways 30001.., external addressees 40001...
void WriteLargeDictionary() {
  TAdrDictionary d;
  for (int i = 0; i < 10000; ++i)
    AddAddresse(d.individuals, akIndividual, 1 + i, Numbered("U%06d", i), "AAA", Numbered("Addressee %05d", i));
  for (int i = 0; i < 1000; ++i) AddAddresse(d.groups, akGroup, 20001 + i, "", "", Numbered("Group %04d", i));
  for (int i = 0; i < 20; ++i)
    AddAddresse(d.gateways, akGateway, 30001 + i, Numbered("GATE%02d", i), "GW", Numbered("Gateway %02d", i));
  for (int i = 0; i < 2000; ++i) {
    auto* record = new TExtAddresse;
    record->SetId(40001 + i);
    record->gatewayId = 30001 + i % 20;
    // Gateways are inserted before this loop so the pointer can be found by id.
    record->gateway = static_cast<TAddresse*>(FindById(d.gateways, record->gatewayId));
    record->SetAddress(Numbered("user%05d@example.org", i));
    record->SetDescription(Numbered("External %05d", i));
    d.externals.Insert(-1, record);
  }
  // Group 20001 + k % 1000 gets 20 links each; since 7 is coprime with 10000, k and k + 10000 link
  // the same addressee, so each addressee is linked twice.
  for (int k = 0; k < 20000; ++k) d.LinkMember(20001 + k % 1000, 1 + (k * 7) % 10000);
  d.CompleteTree();
  WriteDictionaryFiles(d, kDir, "qzmail");
}

class Sharing : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State&) override {
    ws = std::make_unique<fixtures::Workstation>(fixtures::WorkstationSpec{});
    fixtures::WriteFile(ws->c_path("LOCALMAIL\\placeholder"), "");
    WriteLargeDictionary();
    // Two instances over the same files, each loaded once, so both start from the same saved
    // state.
    program = std::make_unique<SharedDictionary>(kDir, "qzmail", "AAA");
    program->Load();
    other = std::make_unique<SharedDictionary>(kDir, "qzmail", "AAA");
    other->Load();
  }
  void TearDown(benchmark::State&) override {
    program.reset();
    other.reset();
    ws.reset();
  }
  // The other program changes one addressee and saves.
  void OtherSaves(int round) {
    // Refreshes first so the other instance also holds whatever the program saved in an earlier
    // round.
    other->Refresh();
    // A new description each round, so every save carries a real change, on addressee 2, apart
    // from addressee 1 that the program edits.
    FindById(other->dictionary()->individuals, 2)->SetDescription(Numbered("Other %d", round));
    other->Save();
  }

  std::unique_ptr<fixtures::Workstation> ws;
  std::unique_ptr<SharedDictionary> program;
  std::unique_ptr<SharedDictionary> other;
};

BENCHMARK_DEFINE_F(Sharing, UseWhenNobodySaved)(benchmark::State& state) {
  for (auto _ : state)
    if (program->Refresh()) state.SkipWithError("reloaded without a save");
}

BENCHMARK_DEFINE_F(Sharing, UseAfterAnotherProgramSaved)(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    // The other instance's save lies outside the timed part; only the program's Refresh is
    // measured.
    state.PauseTiming();
    OtherSaves(++round);
    state.ResumeTiming();
    if (!program->Refresh()) state.SkipWithError("the other's save was not seen");
  }
}

BENCHMARK_DEFINE_F(Sharing, OwnChangesCheck)(benchmark::State& state) {
  // Run against unchanged data, since nothing in this benchmark edits the program's copy.
  for (auto _ : state) benchmark::DoNotOptimize(program->HoldsOwnChanges());
}

BENCHMARK_DEFINE_F(Sharing, SaveWhenNobodySaved)(benchmark::State& state) {
  // kWritten is expected because no other save happens between the program's saves.
  for (auto _ : state)
    if (program->Save().kind != SharedDictionary::SaveOutcome::kWritten) state.SkipWithError("not written");
}

BENCHMARK_DEFINE_F(Sharing, SaveThatMerges)(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OtherSaves(++round);
    // The program's own unsaved edit on addressee 1, so the following save finds both the other's
    // save and local changes and is expected to merge.
    FindById(program->dictionary()->individuals, 1)->SetDescription(Numbered("Mine %d", round));
    state.ResumeTiming();
    if (program->Save().kind != SharedDictionary::SaveOutcome::kMerged) state.SkipWithError("not merged");
  }
}

// The no-save check is reported in microseconds, the reload, comparison and saves in milliseconds.
BENCHMARK_REGISTER_F(Sharing, UseWhenNobodySaved)->Unit(benchmark::kMicrosecond);
BENCHMARK_REGISTER_F(Sharing, UseAfterAnotherProgramSaved)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Sharing, OwnChangesCheck)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Sharing, SaveWhenNobodySaved)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Sharing, SaveThatMerges)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ulmex

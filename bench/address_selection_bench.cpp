// What the address selection dialog costs on a large dictionary (10,000 addressees at the
// root, 1,000 groups of 20 members): opening it (the group path and the 10,000 member
// lines), going down into a group, choosing the group expanded and closing it, headless, in
// the dictionary's order and in the orders of the sort-order dialog.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "fixtures/address_records.h"
#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "numbered_text.h"
#include "platform/automation.h"
#include "ulmex/addressbook/address_edit_dialogs.h"
#include "ulmex/addressbook/dictionary_file.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/ulmex.h"

namespace ulmex {
namespace {

namespace automation = platform::automation;

using fixtures::AddAddresse;

void WriteLargeDictionary() {
  TAdrDictionary d;
  // Descriptions and nodes run against the ids, so each order sorts for real.
  for (int i = 0; i < 10000; ++i)
    AddAddresse(d.individuals, akIndividual, 1 + i, Numbered("U%06d", i), Numbered("%03d", (i * 37) % 1000),
                Numbered("Addressee %05d", 9999 - i));
  for (int i = 0; i < 1000; ++i) AddAddresse(d.groups, akGroup, 20001 + i, "", "", Numbered("Group %04d", i));
  for (int k = 0; k < 20000; ++k) d.LinkMember(20001 + k % 1000, 1 + (k * 7) % 10000);
  d.CompleteTree();
  WriteDictionaryFiles(d, "C:\\LOCALMAIL", "qzmail");
}

class Selection : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State&) override {
    setenv("ULMEX_UI", "headless", 1);
    ws = std::make_unique<fixtures::Workstation>(fixtures::IvanovOnlyUser());
    fixtures::WriteFile(ws->c_path("LOCALMAIL\\placeholder"), "");
    WriteLargeDictionary();
    LibraryEntry(LibraryInstance(), "");
    started = EMLGlobalStart(0, ws->qzwmail_ini_dos().c_str(), 1, nullptr) != 0;
  }
  void TearDown(benchmark::State&) override {
    SetAddressOrder(kOrderAsStored);
    EndDictionary();
    LibraryEntry(LibraryInstance(), "");
    automation::reset();
    ws.reset();
  }
  std::unique_ptr<fixtures::Workstation> ws;
  bool started = false;
};

BENCHMARK_DEFINE_F(Selection, OpenGoDownChooseGroupClose)(benchmark::State& state) {
  if (!started) return state.SkipWithError("no start");
  SetAddressOrder(static_cast<AddressOrder>(state.range(0)));
  automation::Registration script = automation::on(automation::dialog(7200), [](automation::Dialog& d) {
    d.double_click_item(201, 1);  // into the first group
    d.select(201, 1);
    d.click(206);                 // the group, expanded
    d.click(2);
  });
  for (auto _ : state) {
    EMADDRESSITEMARRAY* chosen = nullptr;
    benchmark::DoNotOptimize(EMLSELECTADDRESS(0, nullptr, &chosen, nullptr, 3));
  }
}
BENCHMARK_REGISTER_F(Selection, OpenGoDownChooseGroupClose)
    ->Arg(kOrderAsStored)
    ->Arg(kOrderByDescription)
    ->Arg(kOrderByNode)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ulmex

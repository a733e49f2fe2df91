// The address exports that need no dialog: members of a group, completion of typed-in
// addresses, and the release of the arrays they return. They work on theDictionary; before a
// start has built it, a group is not found and nothing is completed. Each call first takes in
// another program's saved changes (RefreshDictionary).
#include "common/envelope_records.h"
#include "ulmex/addressbook/address_items.h"
#include "ulmex/addressbook/address_resolution.h"
#include "ulmex/addressbook/export_results.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/ulmex.h"

using ulmex::ExportError;
using ulmex::ExportOk;

extern "C" {

uint16_t WINAPI EMLGETGROUP(const char* group_name, EMADDRESSITEMARRAY** result, int16_t expand) {
  ADDDEBSTR("==> EMLGETGROUP( )");
  if (!group_name || !result) return ExportError();
  *result = nullptr;
  ulmex::TAdrDictionary* dictionary = ulmex::RefreshDictionary();
  ulmex::TBaseAdr* group = dictionary ? dictionary->FindGroupRecord(group_name) : nullptr;
  if (!group) return ExportError();
  ulmex::TEList* node = dictionary->FindGroup(group_name);
  EMADDRESSITEMARRAY* members = envelope_records::NewAddressItemArray();
  if (expand) {
    ulmex::ExpandGroup(members, node);
  } else {
    ulmex::ListMembers(members, node);
  }
  *result = members;
  return ExportOk("=== Res => EMLGETGROUP => Ok!");
}

uint16_t WINAPI EMLFILLUSERINFO(const EMADDRESSITEMARRAY* input, EMADDRESSITEMARRAY** result) {
  ADDDEBSTR("==> EMLFILLUSERINFO( )");
  if (!result) return ExportError();
  EMADDRESSITEMARRAY* items = envelope_records::NewAddressItemArray();
  ulmex::TAdrDictionary* dictionary = ulmex::RefreshDictionary();
  for (int i = 0; dictionary && input && input->items && i < input->count; ++i) {
    const EMADDRESSITEM* typed = input->items[i];
    if (!typed) continue;
    ulmex::ResolvedAddress resolved = ulmex::ResolveAddress(*dictionary, typed->address);
    if (resolved.record) ulmex::AddRecord(items, *resolved.record);
  }
  *result = items;
  return ExportOk("=== Res => EMLFILLUSERINFO => Ok!");
}

uint16_t WINAPI EMLFREEADDRESSITEMARRAY(EMADDRESSITEMARRAY* array) {
  return static_cast<uint16_t>(envelope_records::FreeAddressItemArray(array));
}

}  // extern "C"

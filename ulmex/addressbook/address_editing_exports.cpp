// The library's own address-book exports for clients without a screen (scripts, the
// command-line client): list, create, edit, delete and group records of the dictionary with
// the checks of the editing dialogs, each change saved at once. The texts a client gives are
// in the DOS code page, as the other address functions take them; the checks run on them
// as the dialogs run on their fields.
#include <cstring>
#include <memory>
#include <string>

#include "common/cyrillic.h"
#include "common/envelope_records.h"
#include "platform/codepage.h"
#include "platform/resources.h"
#include "ulmex/addressbook/address_creation.h"
#include "ulmex/addressbook/address_edit_dialogs.h"
#include "ulmex/addressbook/address_items.h"
#include "ulmex/addressbook/address_validation.h"
#include "ulmex/addressbook/delete_confirmation.h"
#include "ulmex/addressbook/export_results.h"
#include "ulmex/addressbook/gateway_names.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/addressbook/tree_lookup.h"
#include "ulmex/core/library_state.h"
#include "ulmex/ulmex.h"

namespace ulmex {
namespace {

std::string Win(const char* dosText) { return WinText(dosText); }

uint8_t FieldCode(AddressField field) {
  switch (field) {
    case AddressField::description:
    case AddressField::comment:
    case AddressField::groupName: return EML_FIELD_DESCRIPTION;
    case AddressField::name: return EML_FIELD_NAME;
    case AddressField::host: return EML_FIELD_HOST;
    case AddressField::address: return EML_FIELD_ADDRESS;
  }
  return 0;
}

// Fills the client's refusal, when it gave one.
void Refused(EMADDRESSREFUSAL* out, const Refusal& refusal) {
  if (out) {
    out->text = refusal.text;
    out->field = FieldCode(refusal.field);
    if (platform::LoadString(LibraryInstance(), refusal.text, out->message, sizeof out->message) <= 0)
      out->message[0] = '\0';
  }
}

void ClearRefusal(EMADDRESSREFUSAL* out) {
  if (out) std::memset(out, 0, sizeof *out);
}

// A field the client left out keeps the record's text.
std::string Or(const char* given, const char* current) { return Win(given ? given : current); }

TBaseAdr* RecordWithId(TAdrDictionary& d, int32_t id) {
  for (TAdrList* list : {&d.individuals, &d.groups, &d.gateways, &d.externals})
    if (TBaseAdr* record = list->FirstWithId(id)) return record;
  return nullptr;
}

// The node of a group or gateway; the root for id 0.
TEList* NodeWithId(TAdrDictionary& d, int32_t id) {
  if (id == 0) return &d.tree;
  TBaseAdr* record = RecordWithId(d, id);
  if (!record || (record->adrKind != akGroup && record->adrKind != akGateway)) return nullptr;
  return d.OwnNode(record);
}

// Tries of one change: another program's save of the same records makes this program's save
// give way to it, and the change is made again on that program's dictionary.
constexpr int kChangeAttempts = 3;

// Runs the change (false: refused, nothing changed) on the dictionary and saves it at once.
template <class Change>
uint16_t ChangeAndSave(const char* okLine, Change change) {
  for (int attempt = 0; attempt < kChangeAttempts; ++attempt) {
    TAdrDictionary* d = RefreshDictionary();
    if (!d || !change(*d)) return ExportError();
    d->modified = 1;
    if (SaveDictionary(kDictionaryBase)) {
      if (TAdrDictionary* now = theDictionary()) now->modified = 0;
      return ExportOk(okLine);
    }
    // Still holding the change: nothing could be written (it is saved when the library is unloaded).
    if (theDictionary() && theDictionary()->modified) return ExportError();
    ADDDEBSTR(platform::cp1251_literal("    Изменение повторено на справочнике другой программы"));
  }
  return ExportError();
}

// Deletion answered yes for every record: the client asked for it.
class Unasked {
 public:
  Unasked() { SetDeleteAsker([](const DeleteQuestion&) { return kAnswerAll; }); }
  ~Unasked() { SetDeleteAsker(nullptr); }
};

}  // namespace
}  // namespace ulmex

using namespace ulmex;

extern "C" {

uint16_t WINAPI EMLADDRESSLIST(EMADDRESSITEMARRAY** result) {
  ADDDEBSTR("==> EMLADDRESSLIST( )");
  if (!result) return ExportError();
  *result = nullptr;
  TAdrDictionary* d = RefreshDictionary();
  if (!d) return ExportError();
  EMADDRESSITEMARRAY* items = envelope_records::NewAddressItemArray();
  for (TAdrList* list : {&d->groups, &d->gateways, &d->individuals, &d->externals})
    for (TElement* e = list->head; e; e = e->next) AddRecord(items, *static_cast<TBaseAdr*>(e));
  *result = items;
  return ExportOk("=== Res => EMLADDRESSLIST => Ok!");
}

uint16_t WINAPI EMLADDRESSNEW(uint8_t kind, const EMADDRESSFIELDS* fields, int32_t parent_id, int32_t* new_id,
                              EMADDRESSREFUSAL* refusal) {
  ADDDEBSTR("==> EMLADDRESSNEW( )");
  ClearRefusal(refusal);
  if (new_id) *new_id = 0;
  if (!fields) return ExportError();
  const std::string description = Or(fields->description, "");
  const std::string name = Or(fields->name, ""), host = Or(fields->host, ""), address = Or(fields->address, "");
  return ChangeAndSave("=== Res => EMLADDRESSNEW => Ok!", [&](TAdrDictionary& d) {
    TEList* parent = NodeWithId(d, parent_id);
    if (!parent) return false;
    std::optional<Refusal> refused;
    if (kind == EML_ADDR_EXTERNAL) {
      if (!IsGatewayNode(parent)) return false;
      if ((refused = CheckExternal(description, address))) return Refused(refusal, *refused), false;
      auto record = std::make_unique<TExtAddresse>();
      ApplyExternal(*record, description, address);
      record->SetId(NewIdFor(d));
      if (record->id() == 0 || !JoinExternal(d, record.get(), parent)) return false;
      if (new_id) *new_id = record->id();
      record.release();
      return true;
    }
    if (IsGatewayNode(parent)) return false;  // only external addressees live in a gateway
    auto record = std::make_unique<TAddresse>();
    bool joined = false;
    switch (kind) {
      case EML_ADDR_INDIVIDUAL:
      case EML_ADDR_GATEWAY:
        refused = CheckAddressee(description, name, host);
        if (!refused && kind == EML_ADDR_GATEWAY) refused = CheckGatewayName(d, name, nullptr);
        if (refused) return Refused(refusal, *refused), false;
        ApplyAddressee(*record, description, name, host);
        record->SetId(NewIdFor(d));
        if (record->id() == 0) return false;
        joined = kind == EML_ADDR_GATEWAY ? AddGateway(d, record.get()) : JoinIndividual(d, record.get(), parent);
        break;
      case EML_ADDR_GROUP:
        if ((refused = CheckGroupName(description))) return Refused(refusal, *refused), false;
        ApplyGroupName(*record, description);
        record->SetId(NewIdFor(d));
        if (record->id() == 0) return false;
        joined = JoinGroup(d, record.get(), parent, false);
        break;
      default:
        return false;
    }
    if (!joined) return false;
    if (new_id) *new_id = record->id();
    record.release();
    return true;
  });
}

uint16_t WINAPI EMLADDRESSEDIT(int32_t id, const EMADDRESSFIELDS* fields, EMADDRESSREFUSAL* refusal) {
  ADDDEBSTR("==> EMLADDRESSEDIT( )");
  ClearRefusal(refusal);
  if (!fields) return ExportError();
  return ChangeAndSave("=== Res => EMLADDRESSEDIT => Ok!", [&](TAdrDictionary& d) {
    TBaseAdr* record = RecordWithId(d, id);
    if (!record) return false;
    std::optional<Refusal> refused;
    if (auto* external = dynamic_cast<TExtAddresse*>(record)) {
      const std::string comment = Or(fields->description, external->description());
      const std::string address = Or(fields->address, external->address());
      if ((refused = CheckExternal(comment, address))) return Refused(refusal, *refused), false;
      ApplyExternal(*external, comment, address);
      return true;
    }
    auto* addressee = dynamic_cast<TAddresse*>(record);
    if (!addressee) return false;
    const std::string description = Or(fields->description, addressee->description());
    if (addressee->adrKind == akGroup) {
      if ((refused = CheckGroupName(description))) return Refused(refusal, *refused), false;
      ApplyGroupName(*addressee, description);
      return true;
    }
    // The stored name and host without their blank fill, as a user would retype them.
    const std::string name = fields->name ? Win(fields->name) : TrimmedRight(addressee->name());
    const std::string host = fields->host ? Win(fields->host) : TrimmedRight(addressee->host());
    refused = CheckAddressee(description, name, host);
    if (!refused && addressee->adrKind == akGateway) refused = CheckGatewayName(d, name, addressee);
    if (refused) return Refused(refusal, *refused), false;
    ApplyAddressee(*addressee, description, name, host);
    return true;
  });
}

uint16_t WINAPI EMLADDRESSDELETE(int32_t id, int32_t group_id) {
  ADDDEBSTR("==> EMLADDRESSDELETE( )");
  return ChangeAndSave("=== Res => EMLADDRESSDELETE => Ok!", [&](TAdrDictionary& d) {
    TBaseAdr* record = RecordWithId(d, id);
    TEList* node = NodeWithId(d, group_id);
    if (!record || !node) return false;
    // An external addressee is deleted from its gateway.
    if (group_id == 0 && record->adrKind == akExternal) {
      auto* external = static_cast<TExtAddresse*>(record);
      node = external->gateway ? d.OwnNode(external->gateway) : nullptr;
      if (!node) return false;
    }
    if (node != &d.tree && !FindMember(node, record)) return false;
    const Unasked unasked;
    return d.DeleteFromGroup(node, record) == 1;
  });
}

uint16_t WINAPI EMLADDRESSMEMBER(int32_t group_id, int32_t member_id, int16_t add) {
  ADDDEBSTR("==> EMLADDRESSMEMBER( )");
  return ChangeAndSave("=== Res => EMLADDRESSMEMBER => Ok!", [&](TAdrDictionary& d) {
    TBaseAdr* group = RecordWithId(d, group_id);
    TBaseAdr* member = RecordWithId(d, member_id);
    TEList* node = group && group->adrKind == akGroup ? d.OwnNode(group) : nullptr;
    if (!node || !member || member == group) return false;
    TElement* present = FindMember(node, member);
    if (add) {
      if (present || member->adrKind == akGateway) return false;
      // A group goes under the group (not into a group that lies in it).
      return d.LinkMember(group_id, member_id) && FindMember(node, member);
    }
    if (!present) return false;
    if (present->kind != kKindList) {
      node->RemoveElement(present);
      return true;
    }
    // A sub-group leaves the group and stays, at the top.
    auto* subNode = static_cast<TEList*>(node->DetachElement(present));
    subNode->parent = &d.tree;
    if (d.tree.Insert(-1, subNode)) return true;
    delete subNode;
    return true;
  });
}

uint16_t WINAPI EMLSETADDRESSORDER(int16_t order) {
  if (order < kOrderAsStored || order > kOrderByNode) return 1;
  SetAddressOrder(static_cast<AddressOrder>(order));
  return 0;
}

int16_t WINAPI EMLCHOOSEADDRESSORDER(platform::HWND parent) {
  const AddressOrder current = CurrentAddressOrder();
  ChooseSortOrder(parent, current == kOrderAsStored ? 0 : current);
  return static_cast<int16_t>(CurrentAddressOrder());
}

}  // extern "C"

// The address selection dialog 7200 and EMLSELECTADDRESS: the user walks the group tree
// (list 201: the path from the root to the current group, then its sub-groups), picks
// addressees of the group shown (list 200) into the result (list 202), and creates, edits
// and deletes entries of the dictionary. Changes of the dictionary are saved when the dialog
// closes, with OK or with cancel; only the selection is dropped on cancel.
//
// One dialog runs at a time: its state is the library's, kept between two runs.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/cyrillic.h"
#include "common/envelope_records.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "ulmex/addressbook/address_creation.h"
#include "ulmex/addressbook/address_edit_dialogs.h"
#include "ulmex/addressbook/address_items.h"
#include "ulmex/addressbook/address_validation.h"
#include "ulmex/addressbook/delete_confirmation.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/addressbook/tree_lookup.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/diag/dialog_helpers.h"
#include "ulmex/diag/message_box.h"
#include "ulmex/ulmex.h"

using namespace platform;

namespace ulmex {

namespace {

// Template id that RunDialog opens.
constexpr int kSelectionDialogId = 7200;
// Controls.
constexpr int kAddresseeList = 200;
constexpr int kGroupList = 201;
constexpr int kSelectedList = 202;
constexpr int kNewButton = 203;
constexpr int kEditButton = 204;
constexpr int kChooseButton = 206;
constexpr int kAddressText = 208;
constexpr int kExpandBox = 209;
constexpr int kDeleteButton = 141;

// String resource ids of the message shown when no dictionary can be built.
constexpr uint16_t kDictionaryCaption = 5026;
constexpr uint16_t kNoDictionaryText = 5027;

// Bits of the flags argument. Bit 1 allows several addresses and choosing groups; bit 2 checks and
// locks the expand box.
constexpr int16_t kMultipleSelection = 1;
constexpr int16_t kAlwaysExpand = 2;

// The state of the selection call and of its dialog.
struct SelectionState {
  int16_t flags = 0;
  const char* caption = nullptr;
  EMADDRESSITEMARRAY* result = nullptr;
  bool selectionChanged = false;

  TAdrDictionary* dictionary = nullptr;
  TEList* currentNode = nullptr;  // the last line of the path in list 201
  TEList* shownNode = nullptr;    // the node whose addressees fill list 200
  // The number of ancestors of currentNode, which is also the index of currentNode's own line in
  // list 201, since the path is listed from the root down.
  int pathDepth = 0;
  int focusList = 0;  // 0 list 200, 1 list 201, 2 list 202
  // Unchanged when list 202 takes focus, so New and Choose keep following the upper list that was
  // focused last.
  int upperList = 0;  // 0 list 200, 1 list 201
  // What the lines stand for, in the order shown.
  std::vector<TBaseAdr*> shownRecords;  // lines of list 200
  std::vector<TEList*> subNodes;        // lines of list 201 below the path

  bool multiple() const { return flags & kMultipleSelection; }
};

// A function-local static: one state, shared by the dialog procedure and EMLSELECTADDRESS from
// first use until unload.
SelectionState& State() {
  static SelectionState state;
  return state;
}

LRESULT Send(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendDlgItemMessage(dialog, id, message, wparam, lparam);
}

void AddLine(HWND dialog, int id, const std::string& text) {
  Send(dialog, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int SelectedLine(HWND dialog, int id) { return static_cast<int>(Send(dialog, id, LB_GETCURSEL)); }

// The record whose node (and mail name) an entry is sorted by: its own, or its gateway.
const TAddresse* Addressed(const TBaseAdr* record) {
  // An external whose gateway is not known gives null, and then sorts as if its host were empty.
  if (auto* external = dynamic_cast<const TExtAddresse*>(record)) return external->gateway;
  return dynamic_cast<const TAddresse*>(record);
}

// Keys cascade. By node compares the host, then the address text, then the description. Any order
// other than by node or by description starts at the address text. By description uses the
// description alone.
bool ComesBefore(const TBaseAdr* a, const TBaseAdr* b, AddressOrder order) {
  if (order == kOrderByNode) {
    const TAddresse* x = Addressed(a);
    const TAddresse* y = Addressed(b);
    const int byHost = StrCmpDos(x ? x->host() : "", y ? y->host() : "");
    if (byHost != 0) return byHost < 0;
  }
  if (order != kOrderByDescription) {
    const int byName = StrCmpDos(ItemAddressText(*a).c_str(), ItemAddressText(*b).c_str());
    if (byName != 0) return byName < 0;
  }
  return StrCmpDos(a->description(), b->description()) < 0;
}

template <class T, class RecordOfT>
void Order(std::vector<T>& items, RecordOfT recordOf) {
  const AddressOrder order = CurrentAddressOrder();
  if (order == kOrderAsStored) return;
  // A stable sort keeps the stored order among items with equal keys.
  std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
    const TBaseAdr* x = recordOf(a);
    const TBaseAdr* y = recordOf(b);
    // Items without a record go last, in their stored order.
    if (!x || !y) return x != nullptr && y == nullptr;
    return ComesBefore(x, y, order);
  });
}

void ShowAddressButton(HWND dialog) {
  const SelectionState& s = State();
  if (s.multiple()) return;
  // In single mode the button is relabelled while the result holds an address, because Choose then
  // removes that address first.
  const bool holds = s.result && s.result->count > 0;
  SetDlgItemText(dialog, kChooseButton, cp1251_literal(holds ? "Заменить" : "Выбрать"));
}

void ShowMembers(HWND dialog, TEList* node) {
  SelectionState& s = State();
  Send(dialog, kAddresseeList, LB_RESETCONTENT);
  SetDlgItemText(dialog, kAddressText, "");
  s.shownNode = node;
  s.shownRecords.clear();
  // Only individual and external entries are listed; groups and gateways held by the node are
  // skipped.
  for (TElement* element = node ? node->head : nullptr; element; element = element->next) {
    TBaseAdr* record = RecordOf(element);
    if (record && (record->adrKind == akIndividual || record->adrKind == akExternal)) s.shownRecords.push_back(record);
  }
  Order(s.shownRecords, [](TBaseAdr* r) { return r; });
  for (TBaseAdr* record : s.shownRecords) AddLine(dialog, kAddresseeList, WinText(record->description()));
}

TBaseAdr* RecordOfAddresseeLine(HWND dialog) {
  const SelectionState& s = State();
  const int line = SelectedLine(dialog, kAddresseeList);
  // Lines map onto shownRecords because both keep the same order; no selection (-1) or a stale
  // line gives null.
  return line >= 0 && static_cast<size_t>(line) < s.shownRecords.size() ? s.shownRecords[line] : nullptr;
}

void ShowGroupPath(HWND dialog, TEList* node) {
  SelectionState& s = State();
  // A null node means the root tree.
  if (!node) node = &s.dictionary->tree;
  s.currentNode = node;
  Send(dialog, kGroupList, LB_RESETCONTENT);
  s.pathDepth = 0;
  for (TEList* up = node->parent; up; up = up->parent) ++s.pathDepth;
  int level = s.pathDepth;
  // Walks up from the node and inserts each line at the top, so the root ends up first. With a
  // depth of 2, the node is indented 6 blanks, its parent 3 and the root none.
  for (TEList* step = node; step; step = step->parent, --level) {
    const TBaseAdr* record = RecordOf(step);
    const std::string line = std::string(3 * level, ' ') + (record ? WinText(record->description()) : "??err??");
    Send(dialog, kGroupList, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  s.subNodes.clear();
  // Sub-nodes are the elements of list kind; their lines follow the path, one indent step deeper
  // than the node.
  for (TElement* element = node->head; element; element = element->next)
    if (element->kind == kKindList) s.subNodes.push_back(static_cast<TEList*>(element));
  Order(s.subNodes, [](TEList* n) { return RecordOf(n); });
  for (TEList* sub : s.subNodes) {
    const TBaseAdr* record = RecordOf(sub);
    AddLine(dialog, kGroupList,
            std::string(3 * (s.pathDepth + 1), ' ') + (record ? WinText(record->description()) : "???Error???"));
  }
  // Selects the current node's own line.
  Send(dialog, kGroupList, LB_SETCURSEL, static_cast<WPARAM>(s.pathDepth));
  // Members are refilled only when the node differs from the shown one, so the selection in list
  // 200 otherwise survives.
  if (node != s.shownNode) ShowMembers(dialog, node);
}

TEList* NodeOfGroupLine(HWND dialog) {
  const SelectionState& s = State();
  const int line = SelectedLine(dialog, kGroupList);
  // No selection and the current node's own line both give the current node.
  if (line < 0 || line == s.pathDepth) return s.currentNode;
  if (line < s.pathDepth) {
    TEList* node = s.currentNode;
    for (int up = s.pathDepth - line; up > 0 && node->parent; --up) node = node->parent;
    return node;
  }
  const size_t sub = static_cast<size_t>(line - s.pathDepth - 1);
  // Lines below the path index subNodes; a line out of range falls back to the current node.
  return sub < s.subNodes.size() ? s.subNodes[sub] : s.currentNode;
}

void ShowSelection(HWND dialog) {
  const SelectionState& s = State();
  Send(dialog, kSelectedList, LB_RESETCONTENT);
  for (int i = 0; s.result && i < s.result->count; ++i) {
    const EMADDRESSITEM* item = s.result->items[i];
    // An item shows its name, or its address when the name is missing or empty.
    const char* text = item->name && item->name[0] ? item->name : item->address;
    AddLine(dialog, kSelectedList, WinText(text));
  }
}

// 206: the group (several addresses, list 201 last focused) or the addressee into the result.
void Choose(HWND dialog) {
  SelectionState& s = State();
  // A group is chosen only in multiple mode with list 201 focused last; a group already in the
  // result is ignored.
  if (s.upperList == 1 && s.multiple()) {
    TEList* node = NodeOfGroupLine(dialog);
    TBaseAdr* record = RecordOf(node);
    if (!record || ContainsItem(s.result, *record)) return;
    // With the expand box checked, the group's members go in instead of the group record.
    if (IsDlgButtonChecked(dialog, kExpandBox) == BST_CHECKED) {
      ExpandGroup(s.result, node);
    } else {
      AddRecord(s.result, *record);
    }
    s.selectionChanged = true;
    ShowSelection(dialog);
    return;
  }
  TBaseAdr* record = RecordOfAddresseeLine(dialog);
  if (record && !ContainsItem(s.result, *record)) {
    // Single mode keeps one address, so the previous one is removed before the new one goes in.
    if (!s.multiple() && s.result->count > 0) envelope_records::RemoveAddressItem(s.result, 0);
    AddRecord(s.result, *record);
    s.selectionChanged = true;
    ShowSelection(dialog);
  }
  ShowAddressButton(dialog);
}

// 203: a group under the current group (list 201 last focused), an external addressee in a
// gateway, an individual addressee otherwise.
void CreateEntry(HWND dialog) {
  SelectionState& s = State();
  TAdrDictionary& d = *s.dictionary;
  // An id of 0 means no new id is available, and nothing is created.
  const int32_t id = NewIdFor(d);
  if (id == 0) return;
  if (s.upperList == 1) {
    auto group = std::make_unique<TAddresse>();
    group->adrKind = akGroup;
    group->SetId(id);
    // When the dialog is cancelled or the join fails, the unique_ptr deletes the record; release
    // hands it over only once it has joined the dictionary.
    if (OpenGroupNameDialog(dialog, d, group.get()) != 1 || !JoinGroup(d, group.get(), s.currentNode, false)) return;
    group.release();
    ShowGroupPath(dialog, s.currentNode);
    ShowMembers(dialog, s.currentNode);
    d.modified = 1;
    return;
  }
  TEList* node = NodeOfGroupLine(dialog);
  // The group line selected in list 201 decides the kind: under a gateway only external addressees
  // are made.
  if (IsGatewayNode(node)) {
    auto external = std::make_unique<TExtAddresse>();
    external->SetId(id);
    if (OpenExternalDialog(dialog, d, external.get()) != 1 || !JoinExternal(d, external.get(), node)) return;
    external.release();
  } else {
    auto individual = std::make_unique<TAddresse>();
    individual->adrKind = akIndividual;
    individual->SetId(id);
    if (OpenAddresseeDialog(dialog, d, individual.get()) != 1 || !JoinIndividual(d, individual.get(), node)) return;
    individual.release();
  }
  ShowMembers(dialog, node);
  d.modified = 1;
}

// 204: the group or gateway of the selected line (list 201 last focused), or the addressee.
void EditEntry(HWND dialog) {
  SelectionState& s = State();
  TAdrDictionary& d = *s.dictionary;
  if (s.upperList == 1) {
    TEList* node = NodeOfGroupLine(dialog);
    auto* record = dynamic_cast<TAddresse*>(RecordOf(node));
    // Records with id 0 are not edited.
    if (!record || record->id() == 0) return;
    // Gateways carry a name and a host, so they use the addressee dialog; groups only need their
    // name.
    const int edited = record->adrKind == akGateway ? OpenAddresseeDialog(dialog, d, record)
                                                    : OpenGroupNameDialog(dialog, d, record);
    if (edited != 1) return;
    // The selected line is kept across the refill, which would otherwise reset the selection of
    // list 201 to the path.
    const int line = SelectedLine(dialog, kGroupList);
    ShowGroupPath(dialog, s.currentNode);
    Send(dialog, kGroupList, LB_SETCURSEL, static_cast<WPARAM>(line));
    ShowMembers(dialog, node);
    d.modified = 1;
    return;
  }
  TBaseAdr* record = RecordOfAddresseeLine(dialog);
  if (!record) return;
  int edited = 0;
  if (auto* external = dynamic_cast<TExtAddresse*>(record)) {
    edited = OpenExternalDialog(dialog, d, external);
  } else if (auto* addressee = dynamic_cast<TAddresse*>(record)) {
    edited = OpenAddresseeDialog(dialog, d, addressee);
  }
  if (edited != 1) return;
  ShowMembers(dialog, NodeOfGroupLine(dialog));
  d.modified = 1;
}

// 141: a line of the result, a group of list 201, or an addressee of the shown group.
void DeleteEntry(HWND dialog) {
  SelectionState& s = State();
  TAdrDictionary& d = *s.dictionary;
  if (s.focusList == 2) {
    const int line = SelectedLine(dialog, kSelectedList);
    // Deleting in list 202 changes only the selection, never the dictionary.
    if (s.result->count == 0 || line < 0) return;
    envelope_records::RemoveAddressItem(s.result, line);
    Send(dialog, kSelectedList, LB_DELETESTRING, static_cast<WPARAM>(line));
    s.selectionChanged = true;
    const int left = static_cast<int>(Send(dialog, kSelectedList, LB_GETCOUNT));
    // The selection moves to the line that took the deleted one's place, or to the new last line.
    if (left > 0) Send(dialog, kSelectedList, LB_SETCURSEL, static_cast<WPARAM>(std::min(line, left - 1)));
    return;
  }
  // Confirmation prompts of the deletion are owned by this dialog; Close resets the owner to 0.
  SetDeleteConfirmOwner(dialog);
  if (s.focusList == 1) {
    TEList* node = NodeOfGroupLine(dialog);
    TEList* parent = node ? node->parent : nullptr;
    if (!parent) return;  // the root stays
    // The node, and the path below it, may go: nothing shown is trusted after the deletion.
    s.shownNode = nullptr;
    d.DeleteFromGroup(parent, RecordOf(node));
    // The parent becomes the current node, because the path below it may be gone.
    ShowGroupPath(dialog, parent);
    d.modified = 1;
    return;
  }
  TEList* node = NodeOfGroupLine(dialog);
  TBaseAdr* record = RecordOfAddresseeLine(dialog);
  if (!node || !record) return;
  // Removes the addressee from the group selected in list 201, which is the group whose members
  // are listed.
  d.DeleteFromGroup(node, record);
  ShowMembers(dialog, node);
  d.modified = 1;
}

void Close(HWND dialog, int result) {
  SelectionState& s = State();
  SetDeleteConfirmOwner(0);
  // Only a modified dictionary is saved, and OnInit resets that mark, so only this run's changes
  // cause a save.
  if (s.dictionary && s.dictionary->modified) SaveDictionary(kDictionaryBase);
  // The save may have replaced the dictionary: nothing of the old one is kept.
  s.dictionary = nullptr;
  s.currentNode = s.shownNode = nullptr;
  s.shownRecords.clear();
  s.subNodes.clear();
  EndDialog(dialog, result);
}

void OnFocus(HWND dialog, int list) {
  SelectionState& s = State();
  if (list == kAddresseeList) {
    // Focus on list 200 enables choosing in every mode.
    s.upperList = 0;
    s.focusList = 0;
    EnableWindow(GetDlgItem(dialog, kChooseButton), TRUE);
    ShowAddressButton(dialog);
    return;
  }
  if (list == kGroupList) {
    s.upperList = 1;
    s.focusList = 1;
  } else {
    s.focusList = 2;
  }
  // In single mode only an addressee can be chosen, so the choose button is disabled while another
  // list has focus.
  if (!s.multiple()) {
    SetDlgItemText(dialog, kChooseButton, cp1251_literal("Выбрать"));
    EnableWindow(GetDlgItem(dialog, kChooseButton), FALSE);
  }
}

void ShowAddressOfLine(HWND dialog) {
  const TBaseAdr* record = RecordOfAddresseeLine(dialog);
  std::string text;
  if (auto* external = dynamic_cast<const TExtAddresse*>(record)) {
    text = WinText(external->address());
  } else if (auto* addressee = dynamic_cast<const TAddresse*>(record)) {
    text = MailName(addressee->name(), addressee->host());
  }
  SetDlgItemText(dialog, kAddressText, text.c_str());
}

BOOL OnInit(HWND dialog) {
  SelectionState& s = State();
  // Without a dictionary the dialog ends at once with 0, which EMLSELECTADDRESS treats as a
  // failure.
  s.dictionary = RefreshDictionary();
  if (!s.dictionary) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  s.dictionary->modified = 0;
  CenterDialog(dialog);
  // Cleared so that ShowGroupPath fills list 200 for the root.
  s.shownNode = nullptr;
  ShowGroupPath(dialog, nullptr);
  ShowMembers(dialog, s.currentNode);
  ShowSelection(dialog);
  Send(dialog, kAddresseeList, LB_SETCURSEL, 0);
  if (s.caption) SetWindowText(dialog, s.caption);
  if (s.flags & kAlwaysExpand) {
    CheckDlgButton(dialog, kExpandBox, BST_CHECKED);
    EnableWindow(GetDlgItem(dialog, kExpandBox), FALSE);
  }
  // Single mode disables the expand box even when kAlwaysExpand has checked it.
  if (!s.multiple()) {
    EnableWindow(GetDlgItem(dialog, kExpandBox), FALSE);
    ShowAddressButton(dialog);
  }
  return TRUE;
}

// Before any start built the dictionary: one in the local mail directory when the settings
// name it, otherwise none (the user is told).
bool HaveDictionary() {
  if (theDictionary()) return true;
  if (TheMailSettings().local_mail_dir) {
    LoadDictionary(nullptr);
    if (theDictionary()) return true;
  }
  ADDDEBSTR(cp1251_literal("    Адресный справочник не построен: нет локального почтового каталога"));
  ShowStringMessage(kExclamationOk, kDictionaryCaption, kNoDictionaryText);
  return false;
}

}  // namespace

}  // namespace ulmex

extern "C" BOOL DLGSELECTADDRESSEWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  using namespace ulmex;
  if (message == WM_INITDIALOG) return OnInit(dialog);
  // Commands are ignored while no dictionary is held, as after OnInit ended the dialog or after
  // Close.
  if (message != WM_COMMAND || !State().dictionary) return FALSE;
  const int id = LOWORD(wparam);
  const int code = HIWORD(wparam);
  switch (id) {
    case kAddresseeList:
      if (code == LBN_SETFOCUS) OnFocus(dialog, id);
      if (code == LBN_SELCHANGE) ShowAddressOfLine(dialog);
      if (code == LBN_DBLCLK) Choose(dialog);
      return TRUE;
    case kGroupList:
      if (code == LBN_SETFOCUS) OnFocus(dialog, id);
      if (code == LBN_SELCHANGE) {
        TEList* node = NodeOfGroupLine(dialog);
        // A single click only shows the group's members; a double click makes the group the
        // current node of the path.
        if (node != State().shownNode) ShowMembers(dialog, node);
      }
      if (code == LBN_DBLCLK) {
        TEList* node = NodeOfGroupLine(dialog);
        if (node != State().currentNode) ShowGroupPath(dialog, node);
      }
      return TRUE;
    case kSelectedList:
      if (code == LBN_SETFOCUS) OnFocus(dialog, id);
      return TRUE;
    case kChooseButton: Choose(dialog); return TRUE;
    case kNewButton: CreateEntry(dialog); return TRUE;
    case kEditButton: EditEntry(dialog); return TRUE;
    case kDeleteButton: DeleteEntry(dialog); return TRUE;
    case IDOK: Close(dialog, 1); return TRUE;
    case IDCANCEL: Close(dialog, 0); return TRUE;
    default: return FALSE;  // 207 and 998 do nothing
  }
}

extern "C" int16_t WINAPI EMLSELECTADDRESS(HWND parent, const EMADDRESSITEMARRAY* initial, EMADDRESSITEMARRAY** result,
                                           const char* caption, int16_t flags) {
  using namespace ulmex;
  ADDDEBSTR("==> EMLSELECTADDRESS( )");
  // The out pointer is cleared first, so every failure leaves it null.
  if (result) *result = nullptr;
  SelectionState& s = State();
  // One selection at a time: a second one asked for from inside the first one's message loop
  // (by another window of the program) is refused.
  if (!result || s.result || !HaveDictionary()) {
    ADDDEBSTR("    Res => Error");
    return 0;
  }
  s.flags = flags;
  s.caption = caption;
  s.selectionChanged = false;
  // The dialog works on a fresh array; the initial items go in through CopyAddressItemArray.
  s.result = envelope_records::NewAddressItemArray();
  if (initial) envelope_records::CopyAddressItemArray(s.result, initial);
  const int ended = RunDialog(parent, DLGSELECTADDRESSEWNDPROC, kSelectionDialogId);
  EMADDRESSITEMARRAY* chosen = s.result;
  // Clearing s.result lets the next selection start, since a non-null result refuses one.
  s.result = nullptr;
  s.caption = nullptr;
  if (ended != 1) {
    envelope_records::FreeAddressItemArray(chosen);
    ADDDEBSTR("    Res => Error");
    return 0;
  }
  *result = chosen;
  ADDDEBSTR("=== Res => EMLSELECTADDRESS => Ok!");
  // Returns 1 when the user changed the selection and 2 when OK kept it as given; 0 means failure
  // or cancel.
  return s.selectionChanged ? 1 : 2;
}

namespace {

// The arrays DLGBOXSELECTADDRESSE keeps between its calls, one per mode, freed at unload.
struct KeptSelections {
  EMADDRESSITEMARRAY* single = nullptr;
  EMADDRESSITEMARRAY* multiple = nullptr;
  ~KeptSelections() {
    envelope_records::FreeAddressItemArray(single);
    envelope_records::FreeAddressItemArray(multiple);
  }
};

}  // namespace

extern "C" int16_t WINAPI DLGBOXSELECTADDRESSE(uint16_t parent, int16_t mode) {
  static KeptSelections kept;
  // A reference into kept, so the array of the mode is replaced in place.
  EMADDRESSITEMARRAY*& array = mode ? kept.multiple : kept.single;
  EMADDRESSITEMARRAY* chosen = nullptr;
  const int16_t result = mode ? EMLSELECTADDRESS(parent, array, &chosen, nullptr, mode)
                              : EMLSELECTADDRESS(parent, array, &chosen, "Single selection", 0);
  // On failure the kept array stays and is offered again next time; on success the old array is
  // freed and replaced.
  if (result != 0) {
    envelope_records::FreeAddressItemArray(array);
    array = chosen;
  }
  return result;
}

/*
 * Allocates, deep-copies and frees envelope records: file items, address items, growable pointer
 * arrays of each, and the envelope that holds a sender, a subject, a file array and a recipient
 * array. All of it comes zeroed from calloc and is returned with free. Both array kinds share one
 * set of templates: NewArray starts them at ten slots, and Append grows them by a per-kind rule up
 * to INT16_MAX. Remove and Empty free the items they drop, and CopyArray copies item by item.
 * Every record owns its strings and items, so freeing a record invalidates any pointer taken from
 * it.
 */
#include "common/envelope_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace envelope_records {
namespace {

// The records cross the library boundary, so they come from malloc. Running out of heap
// here leaves no sane way on: stop loudly instead of handing out half-built records.
void* Allocate(size_t bytes) {
  // Zeroed memory leaves every field not set later at 0 or null. Asking for at least one byte
  // means a null result can only be a lack of memory.
  void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
  if (block == nullptr) {
    std::fputs("ulmex: out of memory for an envelope record\n", stderr);
    std::abort();
  }
  return block;
}

template <typename T>
T* AllocateRecord() {
  return static_cast<T*>(Allocate(sizeof(T)));
}

template <typename Item>
Item** AllocateTable(int capacity) {
  // A capacity of zero or less gives a null table; Append treats that as full, and Remove and
  // Empty accept it.
  return capacity > 0 ? static_cast<Item**>(Allocate(sizeof(Item*) * static_cast<size_t>(capacity)))
                      : nullptr;
}

constexpr int kNewArrayCapacity = 10;
constexpr int kMaxArrayCapacity = INT16_MAX;

// Only ASCII a..z is raised; bytes from 0x80 up, such as Cyrillic, pass unchanged.
void UpperLatin(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

// The two array kinds share one layout and differ in the item type and the growth rule.
template <typename Array, typename Item>
Array* NewArray() {
  auto* array = AllocateRecord<Array>();
  array->capacity = kNewArrayCapacity;
  array->count = 0;
  array->items = AllocateTable<Item>(kNewArrayCapacity);
  return array;
}

template <typename Array, typename Item>
int Append(Array* array, Item* item, int (*grown)(int)) {
  if (array == nullptr || item == nullptr) return 0;
  // A negative count from a client-built array is read as empty.
  if (array->count < 0) array->count = 0;
  if (array->count >= array->capacity || array->items == nullptr) {
    // A table can never hold more than a 16-bit count; refuse rather than wrap around.
    if (array->count >= kMaxArrayCapacity) return 0;
    // From 10 slots, files grow to (5+2)*3 = 21 and addresses to (5+1)*3 = 18. From 0 slots they
    // grow to 6 and 3.
    int capacity = grown(array->capacity < 0 ? 0 : array->capacity);
    if (capacity > kMaxArrayCapacity) capacity = kMaxArrayCapacity;
    // Guarantees at least one free slot even when the capacity field lags behind the count.
    if (capacity <= array->count) capacity = array->count + 1;
    Item** table = AllocateTable<Item>(capacity);
    if (array->items != nullptr && array->count > 0) {
      // Only pointers move; the items keep their owner, the array.
      std::memcpy(table, array->items, sizeof(Item*) * static_cast<size_t>(array->count));
    }
    std::free(array->items);
    array->items = table;
    // The capacity is capped at INT16_MAX above, so the narrowing cast cannot wrap.
    array->capacity = static_cast<int16_t>(capacity);
  }
  array->items[array->count++] = item;
  return 1;
}

template <typename Array, typename Item>
int Remove(Array* array, int index, void (*free_item)(Item*)) {
  if (array == nullptr || array->items == nullptr || index < 0 || index >= array->count) return 0;
  // The item itself is freed, so any pointer a caller kept to it dangles. Removing index 1 of 4
  // shifts two pointers left, and the freed tail slot is nulled.
  free_item(array->items[index]);
  std::memmove(array->items + index, array->items + index + 1,
               sizeof(Item*) * static_cast<size_t>(array->count - index - 1));
  --array->count;
  array->items[array->count] = nullptr;
  return 1;
}

template <typename Array, typename Item>
void Empty(Array* array, void (*free_item)(Item*)) {
  // Leaves no table and capacity 0; the next Append grows from 0.
  if (array->items != nullptr) {
    for (int i = 0; i < array->count; ++i) free_item(array->items[i]);
  }
  std::free(array->items);
  array->items = nullptr;
  array->count = 0;
  array->capacity = 0;
}

template <typename Array, typename Item>
void CopyArray(Array* target, const Array* source, void (*free_item)(Item*),
               Item* (*copy_item)(const Item*)) {
  if (target == nullptr) return;
  Empty(target, free_item);
  if (source == nullptr) return;
  // A client-built array is trusted for its layout, not for agreeing numbers: never copy
  // more pointers than its table holds.
  const int count = (source->items == nullptr || source->count < 0) ? 0 : source->count;
  // Takes the smaller of count and a non-negative capacity: a count of 12 with capacity 10 copies
  // 10.
  const int usable = source->capacity < count ? (source->capacity < 0 ? 0 : source->capacity) : count;
  const int capacity = source->capacity > 0 ? source->capacity : 0;
  target->capacity = static_cast<int16_t>(capacity);
  target->items = AllocateTable<Item>(capacity);
  int copied = 0;
  for (int i = 0; i < usable; ++i) {
    // Null entries are skipped, so the copy is compacted and its count can fall below the
    // source's.
    if (source->items[i] == nullptr) continue;
    target->items[copied++] = copy_item(source->items[i]);
  }
  target->count = static_cast<int16_t>(copied);
}

template <typename Array, typename Item>
int FreeArray(Array* array, void (*free_item)(Item*)) {
  if (array == nullptr) return 0;
  Empty(array, free_item);
  std::free(array);
  return 1;
}

int GrowFileTable(int capacity) { return (capacity / 2 + 2) * 3; }
int GrowAddressTable(int capacity) { return (capacity / 2 + 1) * 3; }

}  // namespace

// A null text gives null; every copy ends in a zero.
char* CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  return CopyText(text, std::strlen(text));
}

// Copies exactly length bytes, even past an earlier zero, and then appends one.
char* CopyText(const char* text, size_t length) {
  if (text == nullptr) return nullptr;
  auto* copy = static_cast<char*>(Allocate(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

EMFILEITEM* NewFileItem() { return AllocateRecord<EMFILEITEM>(); }

EMFILEITEM* CopyFileItem(const EMFILEITEM* source) {
  if (source == nullptr) return nullptr;
  EMFILEITEM* item = NewFileItem();
  item->reserved = source->reserved;
  item->name = CopyText(source->name);
  item->storedFile = CopyText(source->storedFile);
  item->flags = source->flags;
  item->mark = source->mark;
  return item;
}

void FreeFileItem(EMFILEITEM* item) {
  if (item == nullptr) return;
  std::free(item->name);
  std::free(item->storedFile);
  std::free(item);
}

EMADDRESSITEM* NewAddressItem() { return AllocateRecord<EMADDRESSITEM>(); }

// The target's old strings are not released, so it must hold none, as a fresh record or one after
// ClearAddressItem does. addressBookId, reserved2 and reserved3 keep the target's values.
void CopyAddressItemInto(EMADDRESSITEM& target, const EMADDRESSITEM& source) {
  target.reserved = source.reserved;
  target.address = CopyText(source.address);
  UpperLatin(target.address);
  target.name = CopyText(source.name);
  target.kind = source.kind;
  std::memcpy(target.stamp, source.stamp, sizeof target.stamp);
  target.state = source.state;
}

EMADDRESSITEM* CopyAddressItem(const EMADDRESSITEM* source) {
  if (source == nullptr) return nullptr;
  EMADDRESSITEM* item = NewAddressItem();
  CopyAddressItemInto(*item, *source);
  return item;
}

// Nulling the pointers lets a second clear, or a later free, pass harmlessly; the other fields
// stay as they are.
void ClearAddressItem(EMADDRESSITEM& item) {
  std::free(item.address);
  std::free(item.name);
  item.address = nullptr;
  item.name = nullptr;
}

void FreeAddressItem(EMADDRESSITEM* item) {
  if (item == nullptr) return;
  ClearAddressItem(*item);
  std::free(item);
}

EMFILEITEMARRAY* NewFileItemArray() { return NewArray<EMFILEITEMARRAY, EMFILEITEM>(); }
EMADDRESSITEMARRAY* NewAddressItemArray() { return NewArray<EMADDRESSITEMARRAY, EMADDRESSITEM>(); }

int AppendFileItem(EMFILEITEMARRAY* array, EMFILEITEM* item) { return Append(array, item, GrowFileTable); }
int AppendAddressItem(EMADDRESSITEMARRAY* array, EMADDRESSITEM* item) {
  return Append(array, item, GrowAddressTable);
}

int RemoveFileItem(EMFILEITEMARRAY* array, int index) { return Remove(array, index, FreeFileItem); }
int RemoveAddressItem(EMADDRESSITEMARRAY* array, int index) { return Remove(array, index, FreeAddressItem); }

void CopyFileItemArray(EMFILEITEMARRAY* target, const EMFILEITEMARRAY* source) {
  CopyArray(target, source, FreeFileItem, CopyFileItem);
}
void CopyAddressItemArray(EMADDRESSITEMARRAY* target, const EMADDRESSITEMARRAY* source) {
  CopyArray(target, source, FreeAddressItem, CopyAddressItem);
}

int FreeFileItemArray(EMFILEITEMARRAY* array) { return FreeArray(array, FreeFileItem); }
int FreeAddressItemArray(EMADDRESSITEMARRAY* array) { return FreeArray(array, FreeAddressItem); }

EMENVELOPE* NewEnvelope() {
  auto* envelope = AllocateRecord<EMENVELOPE>();
  ResetEnvelope(envelope);
  return envelope;
}

// Expects a zeroed or valid envelope: the frees below accept the null pointers a fresh record
// holds. Afterwards both arrays are non-null and empty, and both positions are -1 rather than 0.
void ResetEnvelope(EMENVELOPE* envelope) {
  if (envelope == nullptr) return;
  envelope->reserved = 0;
  envelope->centralPosition = -1;
  envelope->entryPosition = -1;
  envelope->boxKind = 0;
  envelope->status = 0;
  std::memset(envelope->stamp, 0, sizeof envelope->stamp);
  envelope->size = 0;
  ClearAddressItem(envelope->sender);
  envelope->sender.reserved = 0;
  envelope->sender.addressBookId = 0;
  envelope->sender.kind = 0;
  std::memset(envelope->sender.stamp, 0, sizeof envelope->sender.stamp);
  envelope->sender.state = 0;
  envelope->sender.reserved2 = 0;
  envelope->sender.reserved3 = 0;
  std::free(envelope->subject);
  envelope->subject = nullptr;
  envelope->referenceLength = 0;
  std::memset(envelope->reference, 0, sizeof envelope->reference);
  FreeFileItemArray(envelope->files);
  envelope->files = NewFileItemArray();
  FreeAddressItemArray(envelope->recipients);
  envelope->recipients = NewAddressItemArray();
}

EMENVELOPE* CloneEnvelope(const EMENVELOPE* source) {
  if (source == nullptr) return nullptr;
  // The copy already has empty arrays, and its sender holds no strings, so the copies below
  // overwrite nothing that needs freeing. With no source files, the copy keeps its empty ten-slot
  // array.
  EMENVELOPE* copy = NewEnvelope();
  copy->centralPosition = source->centralPosition;
  copy->entryPosition = source->entryPosition;
  copy->referenceLength = source->referenceLength;
  std::memcpy(copy->reference, source->reference, sizeof copy->reference);
  copy->boxKind = source->boxKind;
  copy->status = source->status;
  std::memcpy(copy->stamp, source->stamp, sizeof copy->stamp);
  copy->size = source->size;
  copy->subject = CopyText(source->subject);
  CopyAddressItemInto(copy->sender, source->sender);
  if (source->files != nullptr) CopyFileItemArray(copy->files, source->files);
  // A missing address array leaves the copy with an empty one without a table.
  CopyAddressItemArray(copy->recipients, source->recipients);
  return copy;
}

void FreeEnvelope(EMENVELOPE* envelope) {
  if (envelope == nullptr) return;
  // What ResetEnvelope releases, without building the empty arrays it would hand back.
  ClearAddressItem(envelope->sender);
  std::free(envelope->subject);
  FreeFileItemArray(envelope->files);
  FreeAddressItemArray(envelope->recipients);
  std::free(envelope);
}

}  // namespace envelope_records

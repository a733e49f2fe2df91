// Creation, copying and release of the envelope records of the client interface.
//
// Shared by the library and the notifier. Every block is malloc'ed, because a client frees
// what the library gave it through the library's free functions, and what it built itself
// the same way; no operation here ever frees a block it does not own.
#pragma once

#include <cstddef>

#include "ulmex/envelope.h"

namespace envelope_records {

// Heap copy of a zero-terminated text; NULL stays NULL.
char* CopyText(const char* text);
// Heap copy of `length` bytes of `text`, zero-terminated.
char* CopyText(const char* text, size_t length);

// ---- items -------------------------------------------------------------------------------
EMFILEITEM* NewFileItem();
// Deep copy: reserved, flags, mark and both texts.
EMFILEITEM* CopyFileItem(const EMFILEITEM* source);
void FreeFileItem(EMFILEITEM* item);

EMADDRESSITEM* NewAddressItem();
// Deep copy: reserved, texts (address upper-cased, Latin letters only), kind, stamp, state.
EMADDRESSITEM* CopyAddressItem(const EMADDRESSITEM* source);
void FreeAddressItem(EMADDRESSITEM* item);
// Releases the two texts of an item that lives inside another record (the sender).
void ClearAddressItem(EMADDRESSITEM& item);
// Copies into an item that lives inside another record; the target's texts must be clear.
void CopyAddressItemInto(EMADDRESSITEM& target, const EMADDRESSITEM& source);

// ---- arrays ------------------------------------------------------------------------------
// New arrays hold 10 empty slots.
EMFILEITEMARRAY* NewFileItemArray();
EMADDRESSITEMARRAY* NewAddressItemArray();

// Appends an item, growing a full table; 0 (nothing done) for a NULL array or item, else 1.
int AppendFileItem(EMFILEITEMARRAY* array, EMFILEITEM* item);
int AppendAddressItem(EMADDRESSITEMARRAY* array, EMADDRESSITEM* item);

// Releases the item at index and closes the gap; 0 for a NULL array or a bad index, else 1.
int RemoveFileItem(EMFILEITEMARRAY* array, int index);
int RemoveAddressItem(EMADDRESSITEMARRAY* array, int index);

// Empties `target` and fills it with copies of every item of `source` (same capacity).
void CopyFileItemArray(EMFILEITEMARRAY* target, const EMFILEITEMARRAY* source);
void CopyAddressItemArray(EMADDRESSITEMARRAY* target, const EMADDRESSITEMARRAY* source);

// Releases the items, the table and the array; 0 for NULL, else 1.
int FreeFileItemArray(EMFILEITEMARRAY* array);
int FreeAddressItemArray(EMADDRESSITEMARRAY* array);

// ---- envelopes ---------------------------------------------------------------------------
// A cleared envelope with new empty file and address arrays.
EMENVELOPE* NewEnvelope();
// Clears every field, releases the texts, and replaces both arrays by new empty ones.
void ResetEnvelope(EMENVELOPE* envelope);
// A new envelope holding a deep copy of `source` (the reserved field is not copied).
EMENVELOPE* CloneEnvelope(const EMENVELOPE* source);
// Releases the envelope with everything it owns.
void FreeEnvelope(EMENVELOPE* envelope);

}  // namespace envelope_records

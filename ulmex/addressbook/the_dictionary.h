// The library's one address dictionary, `theDictionary`: built from the local mail
// directory's files at the library's first start, kept while the library stays loaded, and
// saved when it is destroyed while it holds changes. Programs of one workstation share the files
// (dictionary_sharing.h): a program sees another's saved changes at its next use of the
// dictionary, and its saves merge with them.
#pragma once

#include <cstdint>

#include "ulmex/addressbook/address_dictionary.h"

namespace ulmex {

// Null until the dictionary has been built. Records and nodes taken from it stay valid until
// the next RefreshDictionary, SaveDictionary, LoadDictionary or EndDictionary.
TAdrDictionary* theDictionary();
// The dictionary for one use (an export, a dialog that opens): first reloaded from the files
// when another program saved them since and this one holds no change of its own.
TAdrDictionary* RefreshDictionary();

// Builds theDictionary from the main file at the path (null: "qzmail.dic" in the local mail
// directory) and the gateway files beside it, in place of any dictionary before it (which is
// dropped unsaved; the ids it gave stay given). The user's own node is taken from the
// configuration.
void LoadDictionary(const char* path);
// Writes theDictionary as base + ".dic" and its gateway files into the local mail directory
// the dictionary was built with. Does not clear `modified`. For the library's base name the
// save merges with another program's save made meanwhile; when both changed one record it
// writes nothing over the other's files, keeps this dictionary as a copy in a new directory
// beside them, tells the user so in the library's message box, and goes on with the other's
// dictionary. False when nothing was saved over the files (no directory, a conflict, a file
// not written whole).
bool SaveDictionary(const char* base);
// The library's base name of the main file.
constexpr const char* kDictionaryBase = "qzmail";

// The id for a new record of theDictionary: never one that this or another program of the
// workstation has given before. 0 without a dictionary or when the ids are used up.
int32_t NewRecordId();

// Destroys theDictionary, saving it first when it is modified.
void EndDictionary();

}  // namespace ulmex

// The library's one address dictionary, `theDictionary`: built from the local mail
// directory's files at the library's first start, kept while the library stays loaded, and
// saved when it goes while it holds changes.
#ifndef ULMEX_ADDRESSBOOK_THE_DICTIONARY_H
#define ULMEX_ADDRESSBOOK_THE_DICTIONARY_H

#include "ulmex/addressbook/address_dictionary.h"

namespace ulmex {

// Null until the dictionary has been built.
TAdrDictionary* theDictionary();

// Builds theDictionary from the main file at the path (null: "qzmail.dic" in the local mail
// directory) and the gateway files beside it, in place of any dictionary before it (which is
// dropped unsaved). The user's own node is taken from the configuration.
void LoadDictionary(const char* path);
// Writes theDictionary as base + ".dic" and its gateway files into the local mail directory
// the dictionary was built with. Does not clear `modified`. False when there is nothing to
// save into or a file could not be written whole.
bool SaveDictionary(const char* base);
// The library's base name of the main file.
constexpr const char* kDictionaryBase = "qzmail";

// Destroys theDictionary, saving it first when it is modified.
void EndDictionary();

}  // namespace ulmex

#endif

// Reading a dictionary from its files and writing it back (the format: dictionary_file_format.h).
//
// The main file holds the individual addressees, groups and gateways and the group links;
// beside it, one file per gateway ("@" + the gateway's name + ".dic") holds the gateway's
// external addressees. Every save first turns each file's previous version into a ".bak"
// file (an older ".bak" goes), so one earlier generation of every file remains.
//
// Damaged files: a missing file reads as empty; a file that ends before its header's counts
// are met gives what it holds whole; a link that names a record the dictionary does not hold
// ends the links. Nothing is shown to the user.
#ifndef ULMEX_ADDRESSBOOK_DICTIONARY_FILE_H
#define ULMEX_ADDRESSBOOK_DICTIONARY_FILE_H

#include <string>
#include <string_view>

#include "ulmex/addressbook/address_dictionary.h"

namespace ulmex {

// Buffer of the streams over the dictionary files.
constexpr uint16_t kDictionaryBufferSize = 2048;

// The name of a gateway's file without ".dic" ("@" + the name without trailing blanks), or
// empty when the name would lead out of the directory (it holds "\", "/" or ":"): such a
// gateway's external addressees are neither read nor written.
std::string GatewayFileBase(const TAddresse& gateway);

// Fills an empty dictionary from the main file at the path and the gateway files in its
// directory, and completes its group tree.
void ReadDictionaryFiles(TAdrDictionary& dictionary, const std::string& mainPath);
// Writes base + ".dic" and the gateway files into the directory, after turning their
// previous versions into ".bak" files. True when every file was written whole.
bool WriteDictionaryFiles(TAdrDictionary& dictionary, std::string_view directory, std::string_view base);

}  // namespace ulmex

#endif

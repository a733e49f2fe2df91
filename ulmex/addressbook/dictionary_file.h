// Reading a dictionary from its files and writing it back (the format: dictionary_file_format.h).
//
// The main file holds the individual addressees, groups and gateways and the group links;
// beside it, one file per gateway ("@" + the gateway's name + ".dic") holds the gateway's
// external addressees. A save writes every file under a temporary name (".tmp") first; only
// when all are written whole does each file's previous version become its ".bak" file (an
// older ".bak" is deleted) and the new one take its name, so one earlier generation of every file
// remains and a failed save leaves the files as they were. A save broken off between those
// two renames leaves a ".bak" and a ".tmp" but no ".dic": reading puts the ".tmp" in place.
//
// Damaged files: a missing file reads as empty; a file that ends before its header's counts
// are met gives what it holds whole; a link that names a record the dictionary does not hold
// ends the links. Nothing is shown to the user.
//
// Programs that share the files serialise these calls (dictionary_sharing.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/gateway_names.h"

namespace ulmex {

// Buffer of the streams over the dictionary files.
constexpr uint16_t kDictionaryBufferSize = 2048;

// Fills an empty dictionary from the main file at the path and the gateway files in its
// directory, and completes its group tree. The file names of gateways that share their file
// with an earlier gateway (and get none of its addressees) go to *shared.
void ReadDictionaryFiles(TAdrDictionary& dictionary, const std::string& mainPath,
                         std::vector<std::string>* shared = nullptr);
// Writes base + ".dic" and the gateway files into the directory, their previous versions
// kept as ".bak" files. True when every file was written whole and put in place. Writes
// nothing (false, the file's name in *clash) when two gateways with external addressees
// would write one file.
bool WriteDictionaryFiles(TAdrDictionary& dictionary, std::string_view directory, std::string_view base,
                          std::string* clash = nullptr);

}  // namespace ulmex

// A dictionary in the form its files hold it: the main file's records and links, and the
// external addressees of each gateway file. A save writes what TakeImage gives; a load builds
// what BuildFromImage makes of the files' content. Two images compare equal exactly when a
// save of either would write the same files, which is how programs sharing the files tell
// whether a dictionary holds changes of its own and merge their changes (dictionary_merge.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ulmex/addressbook/address_dictionary.h"
#include "formats/dictionary_file_format.h"

namespace ulmex {

struct GatewayFileImage {
  std::string base;   // file name without ".dic" (GatewayFileBase)
  int32_t gatewayId;  // the gateway whose addressees the file holds
  std::vector<dicfile::ExternalRecord> externals;
  bool operator==(const GatewayFileImage&) const = default;
};

struct DictionaryImage {
  int32_t maxId = 0;                        // header value of every file
  std::vector<dicfile::MainRecord> records;  // groups, gateways, the others, each in list order
  std::vector<dicfile::Link> links;          // group by group, in node order
  std::vector<GatewayFileImage> gatewayFiles;  // in gateway order, one per file name
  bool operator==(const DictionaryImage&) const = default;
};

// What a save of the dictionary writes. A gateway whose file name an earlier gateway has
// gets no file of its own when it holds no external addressees; when it holds some, their
// file would overwrite the other's: nothing is taken, the gateway's file name goes to
// *clash and the result is false.
bool TakeImage(TAdrDictionary& dictionary, DictionaryImage* image, std::string* clash = nullptr);

// Fills an empty dictionary as loading files of this content does: records into their
// lists, each gateway's file to the first gateway with its name (the file names of later
// ones are added to *shared), the links up to the first that names a missing record, and
// the rest of the tree.
void BuildFromImage(TAdrDictionary& dictionary, const DictionaryImage& image,
                    std::vector<std::string>* shared = nullptr);

}  // namespace ulmex

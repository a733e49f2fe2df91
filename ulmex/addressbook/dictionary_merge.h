// Three-way merge of dictionary images (dictionary_image.h): the changes one program made
// since it loaded the files (base -> ours) and those another program saved meanwhile
// (base -> theirs), record by record, by id.
//
// A record's value is its stored form; a group's also takes its member list (its links in
// order), and an external addressee's the gateway whose file holds it. Per id:
//   changed, added or deleted on one side only   -> that side's version
//   the same on both sides                       -> that version
//   changed on both sides (differently), changed on one side and deleted on the other,
//   or added on both under one id                 -> conflict
// The result keeps the other program's order, with this program's new records after it in
// its own order. It is a conflict too when the result would not hold together: a group
// member, or an external addressee's gateway, that is no longer there, or two gateways with
// addressees in one file. Images that hold an id twice cannot be merged by id at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ulmex/addressbook/dictionary_image.h"

namespace ulmex {

struct MergeResult {
  std::optional<DictionaryImage> merged;  // empty on a conflict
  int32_t conflictId = 0;                 // a record the conflict is about (0: none in particular)
  std::string reason;                     // for the debug log (UTF-8)
};

MergeResult MergeImages(const DictionaryImage& base, const DictionaryImage& ours, const DictionaryImage& theirs);

}  // namespace ulmex

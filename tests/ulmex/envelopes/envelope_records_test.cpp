// Creation, growth, copying and release of the interface records. Leaks and double frees
// show under the sanitizer build.
#include <gtest/gtest.h>

#include <cstring>

#include "common/envelope_records.h"

namespace er = envelope_records;

namespace {

// Both helpers give an item whose texts are copies made by CopyText, released with the item.
EMFILEITEM* File(const char* name, const char* stored) {
  EMFILEITEM* item = er::NewFileItem();
  item->name = er::CopyText(name);
  item->storedFile = er::CopyText(stored);
  return item;
}

EMADDRESSITEM* Address(const char* address, const char* name) {
  EMADDRESSITEM* item = er::NewAddressItem();
  item->address = er::CopyText(address);
  item->name = er::CopyText(name);
  return item;
}

TEST(EnvelopeRecords, NewEnvelopeIsClearedWithEmptyArraysOfTen) {
  EMENVELOPE* env = er::NewEnvelope();
  EXPECT_EQ(env->centralPosition, -1);
  EXPECT_EQ(env->entryPosition, -1);
  EXPECT_EQ(env->boxKind, 0);
  EXPECT_EQ(env->subject, nullptr);
  EXPECT_EQ(env->sender.address, nullptr);
  ASSERT_NE(env->files, nullptr);
  ASSERT_NE(env->recipients, nullptr);
  // A new envelope starts with both arrays empty and ten slots each.
  EXPECT_EQ(env->files->capacity, 10);
  EXPECT_EQ(env->files->count, 0);
  EXPECT_NE(env->files->items, nullptr);
  EXPECT_EQ(env->recipients->capacity, 10);
  // Freeing an envelope reports 0, whereas freeing an item array reports 1 and a null one 0.
  EXPECT_EQ(EMLFREEENVELOPE(env), 0);
}

TEST(EnvelopeRecords, EleventhItemGrowsTheTableByItsKindsRule) {
  EMFILEITEMARRAY* files = er::NewFileItemArray();
  EMADDRESSITEMARRAY* addresses = er::NewAddressItemArray();
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(er::AppendFileItem(files, File("a.txt", nullptr)), 1);
    ASSERT_EQ(er::AppendAddressItem(addresses, Address("A.B", "a")), 1);
  }
  // The eleventh item grows a file table from 10 to 21 slots but an address table from 10 to 18.
  EXPECT_EQ(files->capacity, 21);
  EXPECT_EQ(addresses->capacity, 18);
  EXPECT_EQ(files->count, 11);
  EXPECT_EQ(addresses->count, 11);
  // A null item or a null array is refused with 0.
  EXPECT_EQ(er::AppendFileItem(files, nullptr), 0);
  EMFILEITEM* refused = File("x", nullptr);
  EXPECT_EQ(er::AppendFileItem(nullptr, refused), 0);
  er::FreeFileItem(refused);  // a refused item stays the caller's
  EXPECT_EQ(FREEFILEITEMARRAY(files), 1);
  EXPECT_EQ(er::FreeAddressItemArray(addresses), 1);
  EXPECT_EQ(FREEFILEITEMARRAY(nullptr), 0);
}

TEST(EnvelopeRecords, RemoveClosesTheGapAndRefusesBadIndexes) {
  EMFILEITEMARRAY* files = er::NewFileItemArray();
  for (const char* name : {"a", "b", "c"}) er::AppendFileItem(files, File(name, nullptr));
  // Index 3 equals the count of three items, so it is out of range like -1.
  EXPECT_EQ(er::RemoveFileItem(files, 3), 0);
  EXPECT_EQ(er::RemoveFileItem(files, -1), 0);
  EXPECT_EQ(er::RemoveFileItem(nullptr, 0), 0);
  // Removing the middle item moves "c" down; the table keeps its ten slots.
  EXPECT_EQ(er::RemoveFileItem(files, 1), 1);
  ASSERT_EQ(files->count, 2);
  EXPECT_EQ(files->capacity, 10);
  EXPECT_STREQ(files->items[0]->name, "a");
  EXPECT_STREQ(files->items[1]->name, "c");
  FREEFILEITEMARRAY(files);
}

TEST(EnvelopeRecords, CloneIsDeepUpperCasesAddressesAndSkipsWhatIsNotCopied) {
  EMENVELOPE* env = er::NewEnvelope();
  env->reserved = 77;
  env->centralPosition = 100;
  env->entryPosition = 26;
  env->referenceLength = 3;
  std::memcpy(env->reference, "REF", 3);
  env->boxKind = 5;
  env->status = 16;
  env->size = 1234;
  env->subject = er::CopyText("subject");
  env->sender.address = er::CopyText("abc.xyz");
  env->sender.name = er::CopyText("Abc");
  env->sender.addressBookId = 9;
  er::AppendFileItem(env->files, File("C:\\TMP\\a.txt", "m000001.fil"));
  EMADDRESSITEM* to = Address("ivanov.abc\\To:x", "Ivanov");
  to->kind = 3;
  to->state = 2;
  to->addressBookId = 5;
  er::AppendAddressItem(env->recipients, to);

  // The clone copies every text and item anew, upper-cases every address including its external
  // part, and zeroes reserved and each addressBookId; names keep their case.
  EMENVELOPE* copy = er::CloneEnvelope(env);
  EXPECT_EQ(copy->reserved, 0u);
  EXPECT_EQ(copy->centralPosition, 100);
  EXPECT_EQ(copy->entryPosition, 26);
  EXPECT_EQ(std::memcmp(copy->reference, env->reference, sizeof env->reference), 0);
  EXPECT_EQ(copy->size, 1234u);
  EXPECT_STREQ(copy->sender.address, "ABC.XYZ");
  EXPECT_STREQ(copy->sender.name, "Abc");
  EXPECT_EQ(copy->sender.addressBookId, 0);
  EXPECT_NE(copy->subject, env->subject);
  ASSERT_EQ(copy->files->count, 1);
  EXPECT_NE(copy->files->items[0], env->files->items[0]);
  EXPECT_STREQ(copy->files->items[0]->storedFile, "m000001.fil");
  ASSERT_EQ(copy->recipients->count, 1);
  EXPECT_STREQ(copy->recipients->items[0]->address, "IVANOV.ABC\\TO:X");
  EXPECT_EQ(copy->recipients->items[0]->kind, 3);
  EXPECT_EQ(copy->recipients->items[0]->state, 2);
  EXPECT_EQ(copy->recipients->items[0]->addressBookId, 0);
  EMLFREEENVELOPE(env);
  EMLFREEENVELOPE(copy);
}

TEST(EnvelopeRecords, CloneOfMissingArraysAndOfAClientArrayWhoseCountExceedsItsTable) {
  // A client-built envelope: missing arrays, and a file array claiming more items than slots.
  EMENVELOPE source{};
  EMFILEITEM* only = File("a", nullptr);
  EMFILEITEM* table[1] = {only};
  // The array claims five items in a one-slot table; the clone copies only the one item the table
  // holds.
  EMFILEITEMARRAY files{0, 1, 5, table};
  source.files = &files;
  EMENVELOPE* copy = er::CloneEnvelope(&source);
  EXPECT_EQ(copy->files->count, 1);
  // An absent recipient array becomes an empty one with no slots and a null table, unlike the ten
  // of a new envelope.
  EXPECT_EQ(copy->recipients->capacity, 0);
  EXPECT_EQ(copy->recipients->count, 0);
  EXPECT_EQ(copy->recipients->items, nullptr);
  EMLFREEENVELOPE(copy);
  source.files = nullptr;
  copy = er::CloneEnvelope(&source);
  EXPECT_EQ(copy->files->capacity, 10) << "a missing file array leaves the new empty one";
  EMLFREEENVELOPE(copy);
  // The clone took copies, so the item of the stack envelope is still the test's to free.
  er::FreeFileItem(only);
}

TEST(EnvelopeRecords, ResetReleasesTextsAndRenewsArrays) {
  EMENVELOPE* env = er::NewEnvelope();
  env->subject = er::CopyText("s");
  env->sender.address = er::CopyText("A.B");
  env->referenceLength = 2;
  env->reference[0] = 'x';
  er::AppendFileItem(env->files, File("a", "b"));
  // Reset frees the texts, clears the reference and gives both arrays back empty with ten slots.
  er::ResetEnvelope(env);
  EXPECT_EQ(env->subject, nullptr);
  EXPECT_EQ(env->sender.address, nullptr);
  EXPECT_EQ(env->referenceLength, 0);
  EXPECT_EQ(env->reference[0], 0);
  EXPECT_EQ(env->files->count, 0);
  EXPECT_EQ(env->files->capacity, 10);
  EMLFREEENVELOPE(env);
}

}  // namespace

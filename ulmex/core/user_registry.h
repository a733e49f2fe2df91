// The check of the configured user against the post office's user registry (freg.dbf):
// a valid mail user is a record not deleted, with system code "99", the user's name, the
// password (as text or as its CRC-16/KERMIT) and a "valid until" date not yet passed.
//
// Fields used: 0 deletion flag, 1 name (first 7 characters), 2 password (first 9),
// 4 system code, 15 valid until (YYYYMMDD; a year below 1980 is read as 20xx).
// The index of the record that matched is kept in the ini file ([QZWMail] Record), so the
// next start usually checks one record instead of scanning the table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/dbf_file.h"

namespace ulmex {

// Looks the user up; true with the user's record in `record`. user and password are
// compared in capitals (Latin letters).
bool FindUser(const char* table_path, const char* user, const char* password, DbfRecord& record);
// 1 when the record belongs to the user (name and password upper-cased already), else 0.
int CheckUserRecord(const DbfFile& table, const DbfRecord& record, const char* user, const char* password);
// 1 when the 9-byte password field holds this (upper-cased) password, else 0. A third byte
// 0x1B marks the checksum form: the first two bytes are the CRC of the password padded
// with blanks to 9 bytes; the stored text is then never compared.
int CheckPassword(const char* field, const char* password);

// The names (first 7 characters, Latin letters in capitals) of every mail user of the table:
// records not deleted with system code "99". Empty when the table cannot be read.
std::vector<std::string> RegisteredUserNames(const char* table_path);
// The same, but nothing when the table cannot be opened or its header read: an empty
// registry and one that could not be looked at are told apart.
std::optional<std::vector<std::string>> ReadRegisteredUserNames(const char* table_path);

}  // namespace ulmex

// The checks and updates of one address record as the user fills it in: the editing dialogs
// run them on the texts of their fields, and the library's own editing exports on the texts a
// client gives, so both refuse the same input with the same string-table message.
//
// Texts come in the Windows code page (1251), as a dialog's edit fields hold them, and go
// into the record in the DOS code page (866). A check looks at every field in a fixed order;
// when several fail, the one checked last is reported (so the user is sent to that field).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ulmex/addressbook/address_dictionary.h"

namespace ulmex {

// The fields of the editing dialogs.
enum class AddressField {
  description,  // addressee's or gateway's description
  name,         // mail name (7)
  host,         // node (3)
  comment,      // external addressee's description
  address,      // external address (230)
  groupName,    // group's description
};

// String-table texts of the refusals.
constexpr uint16_t kDescriptionTooLongText = 5011;
constexpr uint16_t kNameTooLongText = 5012;
constexpr uint16_t kHostTooLongText = 5013;
constexpr uint16_t kCommentTooLongText = 5014;
constexpr uint16_t kAddressTooLongText = 5015;
constexpr uint16_t kGroupNameTooLongText = 5016;
constexpr uint16_t kEmptyFieldText = 5018;

// Longest texts the fields take.
constexpr std::size_t kMaxDescription = 49;
constexpr std::size_t kMaxExternalAddress = 230;

struct Refusal {
  uint16_t text;  // string-table number of the message
  AddressField field;
};

// Description, name and host of an individual addressee or a gateway: description empty or
// longer than 49, name longer than 7 or empty, host longer than 3 or empty.
std::optional<Refusal> CheckAddressee(std::string_view description, std::string_view name, std::string_view host);
// Comment longer than 49 or empty, address longer than 230 or empty.
std::optional<Refusal> CheckExternal(std::string_view comment, std::string_view address);
// Group name longer than 49 or empty.
std::optional<Refusal> CheckGroupName(std::string_view name);
// A gateway named so would share another gateway's file (kGatewayNameTakenText, on the name).
std::optional<Refusal> CheckGatewayName(const TAdrDictionary& dictionary, std::string_view name,
                                        const TBaseAdr* gateway);

// Updates of a record whose texts passed the checks. Name and host go in upper case (Latin
// letters), blank filled to their widths.
void ApplyAddressee(TAddresse& record, std::string_view description, std::string_view name, std::string_view host);
void ApplyExternal(TExtAddresse& record, std::string_view comment, std::string_view address);
void ApplyGroupName(TAddresse& record, std::string_view name);

// The record's texts in the Windows code page, as the dialogs show them.
std::string WinText(const char* dosText);

}  // namespace ulmex

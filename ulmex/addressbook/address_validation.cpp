/*
 * Checks the typed texts of an address record's fields and writes texts that passed into the
 * record, converting between the Windows and DOS code pages in place, one byte for one byte. Each
 * Check function overwrites its optional refusal at every failing test, so the last failing test
 * decides the reported field. The Apply functions expect texts that the matching Check accepted.
 */
#include "ulmex/addressbook/address_validation.h"

#include <string>

#include "common/cyrillic.h"
#include "ulmex/addressbook/gateway_names.h"

namespace ulmex {

namespace {

// One byte for one byte, so the lengths checked on the typed text hold in the record.
std::string DosText(std::string_view winText) {
  std::string text(winText);
  WinToDos(text.c_str(), text.data());
  return text;
}

}  // namespace

std::string WinText(const char* dosText) {
  // A null pointer gives an empty text instead of constructing a std::string from null.
  std::string text(dosText ? dosText : "");
  DosToWin(text.c_str(), text.data());
  return text;
}

std::optional<Refusal> CheckAddressee(std::string_view description, std::string_view name, std::string_view host) {
  std::optional<Refusal> refusal;
  if (description.empty()) refusal = Refusal{kEmptyFieldText, AddressField::description};
  if (description.size() > kMaxDescription) refusal = Refusal{kDescriptionTooLongText, AddressField::description};
  if (name.size() > kNameWidth) refusal = Refusal{kNameTooLongText, AddressField::name};
  if (name.empty()) refusal = Refusal{kEmptyFieldText, AddressField::name};
  if (host.size() > kHostWidth) refusal = Refusal{kHostTooLongText, AddressField::host};
  if (host.empty()) refusal = Refusal{kEmptyFieldText, AddressField::host};
  return refusal;
}

std::optional<Refusal> CheckExternal(std::string_view comment, std::string_view address) {
  std::optional<Refusal> refusal;
  if (comment.size() > kMaxDescription) refusal = Refusal{kCommentTooLongText, AddressField::comment};
  if (comment.empty()) refusal = Refusal{kEmptyFieldText, AddressField::comment};
  // The address tests come after the comment tests, so a bad address outranks a bad comment.
  if (address.size() > kMaxExternalAddress) refusal = Refusal{kAddressTooLongText, AddressField::address};
  if (address.empty()) refusal = Refusal{kEmptyFieldText, AddressField::address};
  return refusal;
}

std::optional<Refusal> CheckGroupName(std::string_view name) {
  std::optional<Refusal> refusal;
  if (name.size() > kMaxDescription) refusal = Refusal{kGroupNameTooLongText, AddressField::groupName};
  if (name.empty()) refusal = Refusal{kEmptyFieldText, AddressField::groupName};
  return refusal;
}

std::optional<Refusal> CheckGatewayName(const TAdrDictionary& dictionary, std::string_view name,
                                        const TBaseAdr* gateway) {
  // Only the name is judged here; its length is left to CheckAddressee.
  if (GatewayWithFileOf(dictionary, name, gateway)) return Refusal{kGatewayNameTakenText, AddressField::name};
  return std::nullopt;
}

void ApplyAddressee(TAddresse& record, std::string_view description, std::string_view name, std::string_view host) {
  // Only the description is converted to the DOS code page; name and host go to the record as
  // given.
  record.SetDescription(DosText(description));
  record.SetName(name);
  record.SetHost(host);
  // BlankFill runs after all three setters, so it works on the final texts.
  record.BlankFill();
}

void ApplyExternal(TExtAddresse& record, std::string_view comment, std::string_view address) {
  // Both texts are converted, and unlike the other Apply functions no BlankFill follows.
  record.SetAddress(DosText(address));
  record.SetDescription(DosText(comment));
}

void ApplyGroupName(TAddresse& record, std::string_view name) {
  record.SetDescription(DosText(name));
  record.BlankFill();
}

}  // namespace ulmex

// The address records of the address book: individual addressees of the post office, groups,
// gateways (TAddresse) and external addressees reached through a gateway (TExtAddresse).
// Texts are bytes in code page 866, as in the dictionary file.
//
// The texts a record is looked up by (id, description, name, host, address) change only
// through the setters, which keep the indexes of the record's list (TAdrList) in step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ulmex/addressbook/element.h"

namespace ulmex {

class TAdrList;

enum AddressKind : uint8_t {
  akIndividual = 0,  // addressee of the post office, mail name name.host
  akGroup = 1,       // group of addressees, known by its description
  akGateway = 2,     // gateway to external mail
  akExternal = 3,    // addressee of another mail system, behind one gateway
};

// Widths of the record texts, without their terminating zero.
constexpr std::size_t kDescriptionWidth = 49;
constexpr std::size_t kNameWidth = 7;
constexpr std::size_t kHostWidth = 3;
constexpr std::size_t kAddressWidth = 232;

class TBaseAdr : public TElement, public TReferenceTarget {
 public:
  TBaseAdr();
  // A record still in a list leaves it (and its indexes) before it is deleted.
  ~TBaseAdr() override;

  int32_t id() const { return id_; }
  void SetId(int32_t id);
  // Zero-terminated; the 49 bytes after the text keep what the file held there.
  const char* description() const { return description_; }
  // The text up to its first zero, at most 49 bytes; the rest of the field becomes zeros.
  void SetDescription(std::string_view text);
  // The field's 49 bytes exactly as a file holds them (a dictionary keeps them for writing).
  void SetDescriptionBytes(std::string_view bytes);

  uint8_t adrKind = akIndividual;
  uint8_t flag = 0;
  uint8_t reserved[6] = {};

  // The list that holds the record, or null.
  TAdrList* owner() const { return owner_; }

 protected:
  // Bracket a change of a looked-up field: the record leaves its list's indexes and returns.
  void BeginKeyChange();
  void EndKeyChange();

 private:
  friend class TAdrList;
  friend class TAddresse;
  friend class TExtAddresse;
  // Leaves the owning list; each concrete class calls it first in its destructor, while the
  // record still has its full type and the list can find every index entry of it.
  void LeaveOwner();

  int32_t id_ = 0;
  char description_[kDescriptionWidth + 1] = {};
  TAdrList* owner_ = nullptr;
  int64_t order_ = 0;  // position key in the owner, rising from head to tail
};

class TAddresse : public TBaseAdr {
 public:
  TAddresse();
  ~TAddresse() override;

  // Mail name: 7 characters, blank padded, upper case once set, then a zero.
  const char* name() const { return name_; }
  // Node: 3 characters, blank padded, upper case once set, then a zero. A host that begins
  // with a blank stands for the user's own post office.
  const char* host() const { return host_; }
  // The text up to its first zero (at most the width), Latin letters in upper case, blank filled.
  void SetName(std::string_view text);
  void SetHost(std::string_view text);
  // Fills name and host with blanks from their first zero to their width.
  void BlankFill();

 private:
  char name_[kNameWidth + 1] = {};
  char host_[kHostWidth + 1] = {};
};

class TExtAddresse : public TBaseAdr {
 public:
  TExtAddresse();
  ~TExtAddresse() override;

  // Zero-terminated, at most 232 bytes.
  const char* address() const { return address_; }
  // The text up to its first zero, at most 232 bytes; the rest of the field becomes zeros.
  void SetAddress(std::string_view text);

  int32_t gatewayId = 0;
  // The gateway record, once known; cleared when that gateway leaves the dictionary.
  TAddresse* gateway = nullptr;

 private:
  char address_[kAddressWidth + 1] = {};
};

// Record text forms.
// The text up to its first zero, without trailing blanks, tabs and line feeds.
std::string TrimmedRight(std::string_view text);
// "NAME.HOST": both trimmed of trailing blanks, tabs and line feeds, Latin letters upper case.
std::string MailName(const char* name, const char* host);
// MailName of the gateway, "\" and the address; only the address without a gateway.
std::string ExternalDisplayText(const TExtAddresse& record);

// Comparison keys of the lookups (Latin letters a–z fold to upper case, every other byte is
// compared as it is).
// A fixed-width field (name 7, host 3): the text up to its first zero, blank filled to the
// width; a longer text stays longer, so it matches no record.
std::string FieldKey(std::string_view text, std::size_t width);
// An external address over at most 232 bytes.
std::string AddressKey(std::string_view text);

}  // namespace ulmex

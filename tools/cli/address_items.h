// Address items a client builds for the library (the recipients of a letter, the typed
// addresses to complete): the records and their texts live as long as the object, and the
// library only reads them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ulmex/ulmex.h"

namespace cli {

class ClientAddressItems {
 public:
  ClientAddressItems() = default;
  ClientAddressItems(const ClientAddressItems&) = delete;
  ClientAddressItems& operator=(const ClientAddressItems&) = delete;

  // An address typed in UTF-8 ("NAME.NODE" or "GATEWAY.NODE\external"): address and name
  // text in the DOS code page; an external addressee when it holds a backslash.
  void Add(const std::string& typed_utf8);
  EMADDRESSITEMARRAY* array();

 private:
  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<std::unique_ptr<EMADDRESSITEM>> items_;
  std::vector<EMADDRESSITEM*> table_;
  EMADDRESSITEMARRAY array_{};
};

// An array the address functions returned, released by the library when it is destroyed.
class LibraryAddressArray {
 public:
  LibraryAddressArray() = default;
  ~LibraryAddressArray() { EMLFREEADDRESSITEMARRAY(array_); }
  LibraryAddressArray(const LibraryAddressArray&) = delete;
  LibraryAddressArray& operator=(const LibraryAddressArray&) = delete;
  EMADDRESSITEMARRAY** out() { return &array_; }
  const EMADDRESSITEMARRAY* get() const { return array_; }

 private:
  EMADDRESSITEMARRAY* array_ = nullptr;
};

}  // namespace cli

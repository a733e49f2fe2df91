// The remembered addresses of the send-letter dialog: section "Address list" of the notifier's
// settings file, keys addr0 (used last) to addr9, most recent first, each up to 80 characters.
#pragma once

#include "platform/windows.h"

namespace vantrel {

inline constexpr const char* kAddressListSection = "Address list";
// Offered after the remembered addresses, as they stand.
inline constexpr const char* kRelcomTemplate = "RELCOM.MLG\\TO: emailAddress";
inline constexpr const char* kInetTemplate = "INET.MLG\\emailAddress";
inline constexpr int kAddressFieldLength = 39;  // what the dialog reads of the address

// Fills the address combo box (134) of the dialog: the non-empty keys in order, then the two
// templates; the first entry is selected.
void LoadAddressList(platform::HWND dialog);
// addr0 = the address now in the combo box's edit field; addr1..addr9 = the first nine
// entries of its list, each left empty when it equals the current address or a template.
void SaveAddressList(platform::HWND dialog);

}  // namespace vantrel

// Loading and saving the address list of the send-letter dialog through the platform's
// profile functions.
#include "vantrel/send_letter_addresses.h"

#include <string>

#include "platform/profile.h"
#include "vantrel/send_letter_ids.h"
#include "vantrel/settings.h"

using namespace platform;

namespace vantrel {
namespace {

constexpr int kKeys = 10;
constexpr int kStoredLength = 80;  // longest address kept in the file

std::string KeyName(int i) { return "addr" + std::to_string(i); }

// Entry i of the combo box's list, whole (entries loaded from the file may be longer than the
// address field allows), or empty when there is none.
std::string ListEntry(HWND combo, int i) {
  if (i >= SendMessage(combo, CB_GETCOUNT, 0, 0)) return {};
  const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, i, 0);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char>::length(text.c_str()));
  if (text.size() > kStoredLength) text.resize(kStoredLength);
  return text;
}

}  // namespace

void LoadAddressList(HWND dialog) {
  const HWND combo = GetDlgItem(dialog, kLetterAddress);
  const std::string file = SettingsFilePath();
  for (int i = 0; i < kKeys; ++i) {
    char address[kStoredLength + 1] = {};
    GetPrivateProfileString(kAddressListSection, KeyName(i).c_str(), "", address, sizeof address, file.c_str());
    if (address[0] != '\0') SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(address));
  }
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kRelcomTemplate));
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kInetTemplate));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

void SaveAddressList(HWND dialog) {
  const HWND combo = GetDlgItem(dialog, kLetterAddress);
  const std::string file = SettingsFilePath();
  char current[kAddressFieldLength + 1] = {};
  GetDlgItemText(dialog, kLetterAddress, current, sizeof current);
  WritePrivateProfileString(kAddressListSection, KeyName(0).c_str(), current, file.c_str());
  for (int i = 0; i < kKeys - 1; ++i) {
    std::string entry = ListEntry(combo, i);
    if (entry == current || entry == kRelcomTemplate || entry == kInetTemplate) entry.clear();
    WritePrivateProfileString(kAddressListSection, KeyName(i + 1).c_str(), entry.c_str(), file.c_str());
  }
}

}  // namespace vantrel

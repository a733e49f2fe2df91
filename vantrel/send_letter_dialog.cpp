// The send-letter dialog (130): the address with its remembered list, the subject and the
// text; "Отправить" checks them, remembers the address and sends the letter.
//
// The letter is sent while the dialog is still open: when it cannot be handed to the library
// the user is told why and the dialog stays open with everything that was typed, so no letter
// is ever lost in silence. The dialog closes once the letter was sent or saved for later.
#include "vantrel/send_letter_dialog.h"

#include <string>

#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/send_letter.h"
#include "vantrel/send_letter_addresses.h"
#include "vantrel/send_letter_ids.h"
#include "vantrel/window_font.h"

using namespace platform;

namespace vantrel {
namespace {

constexpr size_t kShortestAddress = 5;
constexpr int kSubjectFieldLength = 127;

std::string ItemText(HWND dialog, int id, int limit) {
  std::string text(static_cast<size_t>(limit) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), limit + 1);
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

std::string WholeItemText(HWND dialog, int id) {
  const HWND item = GetDlgItem(dialog, id);
  return ItemText(dialog, id, GetWindowTextLength(item));
}

void Complain(HWND dialog, unsigned text, unsigned caption, UINT icon = MB_ICONSTOP) {
  MessageBox(dialog, LoadText(text).c_str(), LoadText(caption).c_str(), MB_OK | icon);
}

void OnInit(HWND dialog) {
  UseNotifierFont(dialog);
  const HWND address = GetDlgItem(dialog, kLetterAddress);
  SendMessage(address, CB_LIMITTEXT, kAddressFieldLength, 0);
  SendDlgItemMessage(dialog, kLetterSubject, EM_LIMITTEXT, kSubjectFieldLength, 0);
  SetFocus(address);
  LoadAddressList(dialog);
}

void OnSend(HWND dialog) {
  // A remembered address picked from the list may be longer than the field takes: cut, it
  // would name another addressee, so it is refused like one too short.
  const std::string address = WholeItemText(dialog, kLetterAddress);
  if (address.size() < kShortestAddress || address.size() > kAddressFieldLength)
    return Complain(dialog, kStrBadAddress, kStrError);
  const std::string subject = ItemText(dialog, kLetterSubject, kSubjectFieldLength);
  if (subject.empty()) return Complain(dialog, kStrEmptySubject, kStrError);
  const std::string text = WholeItemText(dialog, kLetterText);
  SaveAddressList(dialog);

  switch (SendLetter(Notifier().main_window, address, subject, text)) {
    case LetterOutcome::kSent:
      break;
    case LetterOutcome::kSavedForLater:
      Complain(dialog, kStrSavedForLater, kStrSavedCaption, MB_ICONINFORMATION);
      break;
    case LetterOutcome::kMailProgramRunning:
      return Complain(dialog, kStrMailProgramRunning, kStrLetterNotSent, MB_ICONEXCLAMATION);
    case LetterOutcome::kLibraryUnavailable:
      return Complain(dialog, kStrLibraryUnavailable, kStrLetterNotSent);
    case LetterOutcome::kTextFileFailed:
      return Complain(dialog, kStrTextFileFailed, kStrLetterNotSent);
    case LetterOutcome::kSendFailed:
      return Complain(dialog, kStrSendFailed, kStrLetterNotSent);
  }
  EndDialog(dialog, 1);
}

}  // namespace

BOOL SENDDLGPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog);
      return FALSE;  // the focus was put on the address
    case WM_CTLCOLOR:
      SetBkColor(static_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
      return static_cast<BOOL>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case 1:
          OnSend(dialog);
          break;
        case 2:
          EndDialog(dialog, 0);
          break;
        case kHelpButton:
          WinHelp(dialog, kHelpFile, HELP_INDEX, 0);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

int RunSendLetterDialog(HWND owner) {
  return DialogBox(Notifier().instance, MAKEINTRESOURCE(kSendLetterDialog), owner, SENDDLGPROC);
}

}  // namespace vantrel

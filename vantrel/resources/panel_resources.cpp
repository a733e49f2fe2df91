// The main panel (dialog 141) and the accelerators of the main window (124). Positions and
// sizes in dialog units.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"

using namespace platform;

namespace vantrel {

std::vector<DialogTemplate> PanelDialogTemplates() {
  DialogTemplate d;
  d.id = kPanelDialog;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT;
  d.caption = "Vantrel";
  d.font_name = "MS Sans Serif";
  d.font_size = 8;
  d.x = 6, d.y = 15, d.cx = 281, d.cy = 84;
  // No scroll bars: the window layer draws none, and their places would stay empty grey
  // blocks in the list's frame. The list scrolls with the keyboard and the mouse wheel, and a
  // line too long for it ends with "…".
  constexpr DWORD kList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                          LBS_SORT | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT;
  constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  d.controls = {
      {kEnvelopeList, "LISTBOX", kList, "", 11, 12, 261, 44},
      {kSettingsButton, "BUTTON", kButton, "Настройки", 170, 65, 48, 13},
      {kHelpButton, "BUTTON", kButton, "Помощь", 225, 65, 48, 13},
      // Hidden default button: Enter gives command 1.
      {1, "BUTTON", WS_CHILD | BS_DEFPUSHBUTTON, "", 0, 0, 1, 1},
  };
  return {d};
}

std::vector<AcceleratorResource> PanelAccelerators() {
  AcceleratorResource a;
  a.id = kAccelerators;
  a.entries = {
      {FVIRTKEY, VK_F5, kCmdPollNow},
      {FVIRTKEY, VK_F4, kCmdSendLetter},
      {FVIRTKEY, VK_F1, kCmdHelp},
  };
  return {a};
}

}  // namespace vantrel

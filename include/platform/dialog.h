/* The dialog manager: dialogs built from templates, modal (DialogBox, with their own
 * message loop; the owner is disabled while the dialog runs) and modeless (CreateDialog),
 * the keyboard interface of dialogs (IsDialogMessage: Tab and Shift-Tab, Enter for the
 * default push button or IDOK, Escape for IDCANCEL, arrows in a group of radio buttons),
 * the item helpers, and dialog units.
 *
 * A dialog procedure answers TRUE for a message it handled; for WM_INITDIALOG, TRUE asks
 * the manager to give the focus to the first tab-stop control, and for WM_CTLCOLOR the
 * answer is the brush itself. A modal dialog opened while the headless backend runs is
 * answered by the automation hook (automation.h).
 *
 * Dialog units (MapDialogRect): x pixels = x units * base width / 4, y pixels = y units *
 * base height / 8. Headless, the base units are fixed: 6 x 13 pixels for a dialog with a
 * font in its template (as "MS Sans Serif" 8 at 96 dpi), 8 x 16 for the system font. */
#pragma once

#include "platform/types.h"
#include "platform/window.h"

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

/* Dialog styles of templates */
#define DS_ABSALIGN 0x01
#define DS_SYSMODAL 0x02
#define DS_LOCALEDIT 0x20
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80
#define DS_NOIDLEMSG 0x100

/* Class name of dialog windows */
#define WC_DIALOG "DIALOG"

PLATFORM_BEGIN_DECLS

typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

/* Modal dialogs: the result given to EndDialog, or -1 when the dialog could not be made
 * (no such template) or was left unanswered in headless mode. */
PLATFORM_EXPORT int DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC proc);
PLATFORM_EXPORT int DialogBoxParam(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                   LPARAM initParam);
/* Modeless dialogs: the dialog window, or 0. */
PLATFORM_EXPORT HWND CreateDialog(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC proc);
PLATFORM_EXPORT HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                       LPARAM initParam);
PLATFORM_EXPORT BOOL EndDialog(HWND dialog, int result);
PLATFORM_EXPORT LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
PLATFORM_EXPORT BOOL IsDialogMessage(HWND dialog, MSG* msg);

PLATFORM_EXPORT HWND GetDlgItem(HWND dialog, int id);
PLATFORM_EXPORT BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
PLATFORM_EXPORT UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
PLATFORM_EXPORT BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
PLATFORM_EXPORT UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
PLATFORM_EXPORT LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
PLATFORM_EXPORT BOOL CheckDlgButton(HWND dialog, int id, UINT check);
PLATFORM_EXPORT UINT IsDlgButtonChecked(HWND dialog, int id);
PLATFORM_EXPORT BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
PLATFORM_EXPORT HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
PLATFORM_EXPORT HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

PLATFORM_EXPORT BOOL MapDialogRect(HWND dialog, RECT* rect);
/* MAKELONG(base width, base height) of the system font. */
PLATFORM_EXPORT LONG GetDialogBaseUnits(void);

PLATFORM_END_DECLS

#ifdef __cplusplus
#include <string>
#include <vector>

namespace platform {

/* A dialog as the dialog manager builds it, positions in dialog units. Templates of the
 * modules' resources are read into this form; a program or a test may also build one. */
struct ControlSpec {
  std::string class_name; /* "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX" or a class */
  std::string text;       /* 1251; for SS_ICON the icon's name ("#118" for a number) */
  int id = 0;
  DWORD style = 0; /* WS_CHILD is added */
  DWORD ex_style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogSpec {
  int template_id = -1;      /* for the automation hook: numeric template, or -1 */
  std::string template_name; /* or the template's name */
  std::string caption;
  std::string class_name;    /* empty: the dialog class */
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  DWORD ex_style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  int font_size = 0; /* 0: the system font */
  std::string font_name;
  std::vector<ControlSpec> controls;
};

/* Reads a dialog template of a module's resources; false when there is none. */
PLATFORM_EXPORT bool load_dialog_spec(HINSTANCE instance, LPCSTR name, DialogSpec& spec);
/* DialogBoxParam and CreateDialogParam for a dialog given in this form. */
PLATFORM_EXPORT int dialog_box(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc,
                               LPARAM param = 0);
PLATFORM_EXPORT HWND create_dialog(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc,
                                   LPARAM param = 0);
/* True for a window the dialog manager made. */
PLATFORM_EXPORT bool is_dialog(HWND hwnd);

}  // namespace platform
#endif

/* The platform's message box and beep.
 *
 * MessageBox builds a dialog of its own (an icon, the text, one to three buttons) and runs
 * it modally like any other dialog: headless, the automation hook answers it (automation.h),
 * and an unanswered box makes MessageBox return 0. Escape answers Cancel when the box has a
 * Cancel button, OK for a box with only OK, and nothing otherwise; Enter presses the default
 * button. MessageBeep plays the system sound of the type; headless it is only recorded. */
#pragma once

#include "platform/types.h"
#include "platform/dialog.h"

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F

#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0

#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00

#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

/* Control ids inside the message box's own dialog. */
#define MB_TEXT_ID 0xFFFF
#define MB_ICON_ID 0xFFFE

PLATFORM_BEGIN_DECLS

/* The id of the button pressed (IDOK .. IDNO), or 0 when the box could not be shown or,
 * headless, nobody answered it. The owner, when given, is disabled while the box is open. */
PLATFORM_EXPORT int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
/* type: an MB_ICON* value, 0 or 0xFFFFFFFF for the default beep. */
PLATFORM_EXPORT BOOL MessageBeep(UINT type);

PLATFORM_END_DECLS

/* Windows, window classes and messages of the platform layer.
 *
 * The layer holds every window's state (tree, texts, rectangles, styles, focus, show state,
 * menus, timers) in memory; a backend (headless, or Qt when it is built and chosen) only
 * presents that state and turns user input into messages. SendMessage calls the window
 * procedure at once on the calling thread (synchronous and re-entrant); PostMessage puts the
 * message into the queue of the thread that created the window; the message loop
 * functions read the queue of the calling thread. Texts are bytes in code page 1251.
 *
 * Window handles are 16-bit values: 1..0x7FFF are windows of this process, 0x8000..0xFFFF
 * stand for top-level windows of other processes found with FindWindow. */
#pragma once

#include "platform/types.h"

PLATFORM_BEGIN_DECLS

typedef WORD ATOM;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;

/* ---- Window messages ---- */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_USER 0x0400

/* WM_CTLCOLOR: HIWORD(lParam) names the kind of control, LOWORD(lParam) is the control. */
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

/* Answers to WM_GETDLGCODE. */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

/* WM_ACTIVATE */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

/* WM_SIZE */
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

/* WM_SYSCOMMAND (the low four bits are the platform's own and are masked off) */
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_ICON SC_MINIMIZE
#define SC_MAXIMIZE 0xF030
#define SC_ZOOM SC_MAXIMIZE
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

/* Mouse-key state in wParam of mouse messages */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

/* ---- Window styles ---- */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L

/* Class styles */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

#define CW_USEDEFAULT ((int)0x80000000)

/* Get/SetWindowLong and Get/SetWindowLongPtr indices; non-negative indices address the
 * window's extra bytes. Pointer-sized values (the window procedure, pointers kept in extra
 * bytes) need the Ptr variants: a LONG holds only 32 bits. */
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_ID GWL_ID
#define GWLP_USERDATA GWL_USERDATA
#define GWW_HINSTANCE GWL_HINSTANCE
#define GWW_HWNDPARENT GWL_HWNDPARENT
#define GWW_ID GWL_ID

/* The dialog manager's words in the extra bytes of a dialog window (pointer-sized slots). */
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 8
#define DWL_USER 16
#define DWLP_MSGRESULT DWL_MSGRESULT
#define DWLP_DLGPROC DWL_DLGPROC
#define DWLP_USER DWL_USER
#define DLGWINDOWEXTRA 24

/* Get/SetClassLong indices */
#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)

/* ShowWindow */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

/* SetWindowPos */
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200

/* GetWindow */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

/* PeekMessage */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* Virtual keys */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

/* System metrics */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37

/* Resource names given as numbers (also in resources.h). */
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)
#endif

/* Stock cursors */
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

typedef struct tagWNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASS;

typedef struct tagCREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCT;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS;

/* ---- Classes ---- */
/* Class names are compared without regard to case. A class is found by its name and the
 * instance given to CreateWindow, else among global classes (CS_GLOBALCLASS) and the
 * layer's own classes (registered with instance 0). */
PLATFORM_EXPORT ATOM RegisterClass(const WNDCLASS* wc);
PLATFORM_EXPORT BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance);
PLATFORM_EXPORT BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS* wc);
PLATFORM_EXPORT int GetClassName(HWND hwnd, LPSTR buffer, int size);
PLATFORM_EXPORT LONG GetClassLong(HWND hwnd, int index);
PLATFORM_EXPORT LONG SetClassLong(HWND hwnd, int index, LONG value);
PLATFORM_EXPORT WORD GetClassWord(HWND hwnd, int index);

/* ---- Creation and destruction ---- */
PLATFORM_EXPORT HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU menu, HINSTANCE hInstance,
                                  LPVOID param);
PLATFORM_EXPORT HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                                    int x, int y, int width, int height, HWND parent, HMENU menu,
                                    HINSTANCE hInstance, LPVOID param);
PLATFORM_EXPORT BOOL DestroyWindow(HWND hwnd);
PLATFORM_EXPORT BOOL IsWindow(HWND hwnd);

/* ---- Messages ---- */
PLATFORM_EXPORT LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PLATFORM_EXPORT LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PLATFORM_EXPORT LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PLATFORM_EXPORT BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PLATFORM_EXPORT void PostQuitMessage(int exitCode);
PLATFORM_EXPORT BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
PLATFORM_EXPORT BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
PLATFORM_EXPORT BOOL WaitMessage(void);
PLATFORM_EXPORT BOOL TranslateMessage(const MSG* msg);
PLATFORM_EXPORT LRESULT DispatchMessage(const MSG* msg);
PLATFORM_EXPORT LONG GetMessageTime(void);
PLATFORM_EXPORT BOOL InSendMessage(void);

/* ---- Window words ---- */
PLATFORM_EXPORT LONG GetWindowLong(HWND hwnd, int index);
PLATFORM_EXPORT LONG SetWindowLong(HWND hwnd, int index, LONG value);
PLATFORM_EXPORT LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
PLATFORM_EXPORT LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
PLATFORM_EXPORT WORD GetWindowWord(HWND hwnd, int index);
PLATFORM_EXPORT WORD SetWindowWord(HWND hwnd, int index, WORD value);

/* ---- Tree ---- */
PLATFORM_EXPORT HWND GetParent(HWND hwnd);
PLATFORM_EXPORT HWND SetParent(HWND child, HWND newParent);
PLATFORM_EXPORT HWND GetWindow(HWND hwnd, UINT cmd);
PLATFORM_EXPORT HWND GetTopWindow(HWND hwnd);
PLATFORM_EXPORT HWND GetNextWindow(HWND hwnd, UINT cmd);
PLATFORM_EXPORT HWND GetDesktopWindow(void);
PLATFORM_EXPORT BOOL IsChild(HWND parent, HWND hwnd);
PLATFORM_EXPORT int GetDlgCtrlID(HWND hwnd);
PLATFORM_EXPORT BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
PLATFORM_EXPORT BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
/* Top-level windows of every process of the user; either argument may be null. */
PLATFORM_EXPORT HWND FindWindow(LPCSTR className, LPCSTR windowName);

/* ---- Text ---- */
PLATFORM_EXPORT BOOL SetWindowText(HWND hwnd, LPCSTR text);
PLATFORM_EXPORT int GetWindowText(HWND hwnd, LPSTR buffer, int size);
PLATFORM_EXPORT int GetWindowTextLength(HWND hwnd);

/* ---- State: focus, activation, enable, show ---- */
PLATFORM_EXPORT HWND SetFocus(HWND hwnd);
PLATFORM_EXPORT HWND GetFocus(void);
PLATFORM_EXPORT HWND SetActiveWindow(HWND hwnd);
PLATFORM_EXPORT HWND GetActiveWindow(void);
PLATFORM_EXPORT BOOL SetForegroundWindow(HWND hwnd);
PLATFORM_EXPORT HWND GetForegroundWindow(void);
PLATFORM_EXPORT BOOL BringWindowToTop(HWND hwnd);
PLATFORM_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
PLATFORM_EXPORT BOOL IsWindowEnabled(HWND hwnd);
PLATFORM_EXPORT BOOL ShowWindow(HWND hwnd, int cmdShow);
PLATFORM_EXPORT BOOL IsWindowVisible(HWND hwnd);
PLATFORM_EXPORT BOOL IsIconic(HWND hwnd);
PLATFORM_EXPORT BOOL IsZoomed(HWND hwnd);
PLATFORM_EXPORT BOOL OpenIcon(HWND hwnd);
PLATFORM_EXPORT BOOL CloseWindow(HWND hwnd);
PLATFORM_EXPORT HWND SetCapture(HWND hwnd);
PLATFORM_EXPORT HWND GetCapture(void);
PLATFORM_EXPORT BOOL ReleaseCapture(void);
PLATFORM_EXPORT short GetKeyState(int virtKey);

/* ---- Geometry (screen coordinates for top-level windows, parent client coordinates for
 * children; the headless frame has no borders, so client = window size) ---- */
PLATFORM_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
PLATFORM_EXPORT BOOL GetClientRect(HWND hwnd, RECT* rect);
/* Grows a client rectangle to the window rectangle that holds it for these styles. */
PLATFORM_EXPORT BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
PLATFORM_EXPORT BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
PLATFORM_EXPORT BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
PLATFORM_EXPORT BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
PLATFORM_EXPORT BOOL ClientToScreen(HWND hwnd, POINT* pt);
PLATFORM_EXPORT BOOL ScreenToClient(HWND hwnd, POINT* pt);
PLATFORM_EXPORT int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
PLATFORM_EXPORT int GetSystemMetrics(int index);

/* ---- Painting ---- */
PLATFORM_EXPORT BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
PLATFORM_EXPORT BOOL ValidateRect(HWND hwnd, const RECT* rect);
PLATFORM_EXPORT BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
PLATFORM_EXPORT BOOL UpdateWindow(HWND hwnd);

/* ---- Timers (WM_TIMER, or the callback when one is given) ---- */
PLATFORM_EXPORT UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc);
PLATFORM_EXPORT BOOL KillTimer(HWND hwnd, UINT id);

/* ---- Cursors ---- */
PLATFORM_EXPORT HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);
PLATFORM_EXPORT HCURSOR SetCursor(HCURSOR cursor);
PLATFORM_EXPORT HCURSOR GetCursor(void);

PLATFORM_END_DECLS

#ifdef __cplusplus
#include <string>

namespace platform {

/* True for a handle that stands for a window of another process (found by FindWindow). */
PLATFORM_EXPORT bool is_remote_window(HWND hwnd);

/* Thread that created a window (its queue receives the window's posted messages and timers). */
PLATFORM_EXPORT bool window_belongs_to_current_thread(HWND hwnd);

/* Runs one queued message if there is one (PeekMessage + TranslateMessage + DispatchMessage);
 * returns false when the queue was empty. For tests that drive the loop by hand. */
PLATFORM_EXPORT bool pump_one_message();
/* Dispatches every message that is due now, timers included, without waiting. Returns the
 * number dispatched; stops at WM_QUIT (left in the queue). */
PLATFORM_EXPORT int pump_pending_messages();
/* Milliseconds until the calling thread's next timer falls due (0: one is due now), or -1
 * when the thread has no timer; a modal loop with nobody to answer it waits no longer. */
PLATFORM_EXPORT long next_timer_due_ms();

/* Moves or sizes a window as a user dragging it would: the size is kept within the minimum
 * and maximum tracking sizes the window answers to WM_GETMINMAXINFO. */
PLATFORM_EXPORT BOOL user_moves_window(HWND hwnd, int x, int y, int width, int height);

/* Name of the backend in use: "headless" or "qt". */
PLATFORM_EXPORT const char* window_backend_name();

/* The window's text as stored (bytes in code page 1251). */
PLATFORM_EXPORT std::string window_text(HWND hwnd);
/* The window's class name as registered. */
PLATFORM_EXPORT std::string window_class_name(HWND hwnd);

/* The current cursor as the headless backend records it: the stock id (32512 arrow,
 * 32514 wait, ...) or 0 for none / a module's own cursor. */
PLATFORM_EXPORT int current_cursor_id();

}  // namespace platform
#endif

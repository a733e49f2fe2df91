/* The drawing subset of the platform layer: device contexts, pens, brushes, fonts, bitmaps,
 * icons, text, rectangles, lines, pixels, system colours.
 *
 * Every device context draws into a pixel buffer: a window's context into the window's
 * client-area canvas, a memory context into the bitmap selected into it, so BitBlt and
 * GetPixel give real results. Drawing through a window's context is also recorded per window
 * (drawing_record below), which is what headless tests read; glyphs are not rasterised
 * (an opaque text background is). Text is bytes in code page 1251.
 *
 * Text metrics are fixed for every font, so layouts are repeatable: each character is 6 px
 * wide, a line is 8 px high (ascent 7, descent 1, no leading). Tabs in DrawText with
 * DT_EXPANDTABS stop every 8 characters. */
#pragma once

#include "platform/window.h"

PLATFORM_BEGIN_DECLS

/* Stock objects */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16

/* Pen styles */
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

/* Background modes */
#define TRANSPARENT 1
#define OPAQUE 2

/* ExtTextOut */
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

/* DrawText */
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800

/* Raster operations of BitBlt */
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define DSTINVERT 0x00550009L
#define PATCOPY 0x00F00021L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

/* System colours */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20

/* GetDeviceCaps */
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define CLR_INVALID 0xFFFFFFFFu

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
} PAINTSTRUCT;

typedef struct tagTEXTMETRIC {
  int tmHeight;
  int tmAscent;
  int tmDescent;
  int tmInternalLeading;
  int tmExternalLeading;
  int tmAveCharWidth;
  int tmMaxCharWidth;
  int tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int tmOverhang;
  int tmDigitizedAspectX;
  int tmDigitizedAspectY;
} TEXTMETRIC;

#define LF_FACESIZE 32
typedef struct tagLOGFONT {
  int lfHeight;
  int lfWidth;
  int lfEscapement;
  int lfOrientation;
  int lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
} LOGFONT;

typedef struct tagBITMAP {
  int bmType;
  int bmWidth;
  int bmHeight;
  int bmWidthBytes;
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  void* bmBits;
} BITMAP;

/* ---- Device contexts ---- */
PLATFORM_EXPORT HDC GetDC(HWND hwnd);
PLATFORM_EXPORT HDC GetWindowDC(HWND hwnd);
PLATFORM_EXPORT int ReleaseDC(HWND hwnd, HDC hdc);
/* Sends WM_ERASEBKGND when the invalid area asks for erasing, validates the window. */
PLATFORM_EXPORT HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
PLATFORM_EXPORT BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
PLATFORM_EXPORT HDC CreateCompatibleDC(HDC hdc);
PLATFORM_EXPORT BOOL DeleteDC(HDC hdc);
PLATFORM_EXPORT int SaveDC(HDC hdc);
PLATFORM_EXPORT BOOL RestoreDC(HDC hdc, int saved);
PLATFORM_EXPORT int GetDeviceCaps(HDC hdc, int index);

/* ---- Objects ---- */
PLATFORM_EXPORT HPEN CreatePen(int style, int width, COLORREF color);
PLATFORM_EXPORT HBRUSH CreateSolidBrush(COLORREF color);
PLATFORM_EXPORT HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
PLATFORM_EXPORT HFONT CreateFontIndirect(const LOGFONT* lf);
PLATFORM_EXPORT HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
PLATFORM_EXPORT HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
PLATFORM_EXPORT HGDIOBJ GetStockObject(int index);
/* Returns the object of the same kind selected before, or 0. */
PLATFORM_EXPORT HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
/* Stock objects are never deleted; an object selected into a context is not deleted. */
PLATFORM_EXPORT BOOL DeleteObject(HGDIOBJ object);
/* BITMAP for bitmaps and icons, LOGFONT for fonts; returns the bytes written. */
PLATFORM_EXPORT int GetObject(HGDIOBJ object, int size, void* out);

/* ---- Attributes ---- */
PLATFORM_EXPORT COLORREF SetTextColor(HDC hdc, COLORREF color);
PLATFORM_EXPORT COLORREF GetTextColor(HDC hdc);
PLATFORM_EXPORT COLORREF SetBkColor(HDC hdc, COLORREF color);
PLATFORM_EXPORT COLORREF GetBkColor(HDC hdc);
PLATFORM_EXPORT int SetBkMode(HDC hdc, int mode);
PLATFORM_EXPORT int GetBkMode(HDC hdc);

/* ---- Text ---- */
PLATFORM_EXPORT BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
PLATFORM_EXPORT BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                                const int* dx);
/* count -1: up to the terminating zero. Returns the height of the text drawn. */
PLATFORM_EXPORT int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format);
/* Width in the low word, height in the high word. */
PLATFORM_EXPORT DWORD GetTextExtent(HDC hdc, LPCSTR text, int count);
PLATFORM_EXPORT BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size);
PLATFORM_EXPORT BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);

/* ---- Shapes and pixels ---- */
PLATFORM_EXPORT BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
/* brush may be a system colour index + 1, as a class background may be. */
PLATFORM_EXPORT int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
PLATFORM_EXPORT int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
PLATFORM_EXPORT BOOL InvertRect(HDC hdc, const RECT* rect);
/* The previous position: x in the low word, y in the high word. */
PLATFORM_EXPORT DWORD MoveTo(HDC hdc, int x, int y);
PLATFORM_EXPORT BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
PLATFORM_EXPORT BOOL LineTo(HDC hdc, int x, int y);
PLATFORM_EXPORT BOOL DrawFocusRect(HDC hdc, const RECT* rect);
PLATFORM_EXPORT BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
PLATFORM_EXPORT BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
PLATFORM_EXPORT COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
PLATFORM_EXPORT COLORREF GetPixel(HDC hdc, int x, int y);

/* ---- System colours ---- */
PLATFORM_EXPORT DWORD GetSysColor(int index);
PLATFORM_EXPORT HBRUSH GetSysColorBrush(int index);

/* ---- Rectangles ---- */
PLATFORM_EXPORT BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
PLATFORM_EXPORT BOOL SetRectEmpty(RECT* rect);
PLATFORM_EXPORT BOOL CopyRect(RECT* dest, const RECT* source);
PLATFORM_EXPORT BOOL InflateRect(RECT* rect, int dx, int dy);
PLATFORM_EXPORT BOOL OffsetRect(RECT* rect, int dx, int dy);
PLATFORM_EXPORT BOOL IsRectEmpty(const RECT* rect);
PLATFORM_EXPORT BOOL PtInRect(const RECT* rect, POINT pt);
PLATFORM_EXPORT BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
PLATFORM_EXPORT BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
PLATFORM_EXPORT BOOL EqualRect(const RECT* a, const RECT* b);

PLATFORM_END_DECLS

#ifdef __cplusplus
#include <string>
#include <vector>

namespace platform {

/* One drawing call made through a window's device context. */
struct DrawCall {
  enum class Op { Text, Rectangle, FillRect, FrameRect, InvertRect, Line, FocusRect, Icon, BitBlt, Pixel };
  Op op;
  RECT rect;          // the area drawn (Text: the text's box; Line: from left,top to right,bottom)
  std::string text;   // Text: the characters drawn, prefixes removed
  COLORREF color;     // Text: text colour; Line/Rectangle/Pixel: pen or pixel colour; fills: brush colour
  COLORREF back;      // Text: background colour when opaque; Rectangle: brush colour
  bool opaque;        // Text: background filled
  HGDIOBJ object;     // Text: the font; Icon: the icon; BitBlt: the source bitmap (or 0)
};

/* Calls made through the window's device contexts since it was created or last cleared. */
PLATFORM_EXPORT std::vector<DrawCall> drawing_record(HWND hwnd);
PLATFORM_EXPORT void clear_drawing_record(HWND hwnd);
/* Every Text call of the record, in order, one per line: for quick assertions. */
PLATFORM_EXPORT std::vector<std::string> drawn_texts(HWND hwnd);

/* Creates a bitmap or an icon from pixels (row by row, top row first; kTransparentPixel of
 * resources.h leaves an icon's pixel undrawn). */
PLATFORM_EXPORT HBITMAP create_bitmap_from_pixels(int width, int height, const std::vector<COLORREF>& pixels);
PLATFORM_EXPORT HICON create_icon_from_pixels(int width, int height, const std::vector<COLORREF>& pixels);

}  // namespace platform
#endif

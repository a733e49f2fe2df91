// The envelope list: turning each listed envelope into a line of the panel's list box, and
// drawing the owner-drawn lines (three columns in kind colours, an icon per line).
#include "vantrel/envelope_list.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cyrillic.h"
#include "platform/codepage.h"
#include "vantrel/mail_binding.h"
#include "vantrel/mail_polling.h"
#include "vantrel/notifier_state.h"

using namespace platform;

namespace vantrel {
namespace {

constexpr size_t kLineBuffer = 300;
constexpr size_t kDocumentSubjectSkip = 10;  // "@#NNN" tag and its padding before the title

int IconHeight() { return GetSystemMetrics(SM_CYICON); }

constexpr char kEllipsis = '\x85';  // "…" in code page 1251
constexpr int kColumnGap = 6;        // between a cut column and the next

int TextWidth(HDC dc, const std::string& text) {
  SIZE size = {};
  GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The text as it fits into width pixels: whole, or cut and ended with "…".
std::string Fitted(HDC dc, const std::string& text, int width) {
  if (width <= 0 || TextWidth(dc, text) <= width) return text;
  // The longest beginning that fits with the ellipsis, found by halves.
  size_t low = 0, high = text.size();
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (TextWidth(dc, text.substr(0, mid) + kEllipsis) <= width) low = mid;
    else high = mid - 1;
  }
  return text.substr(0, low) + kEllipsis;
}

}  // namespace

int DocumentNumber(const char* subject) {
  const char* tag = subject ? std::strstr(subject, "@#") : nullptr;
  if (!tag) return 1;
  int number = 0;
  for (const char* p = tag + 2; p < tag + 5 && *p >= '0' && *p <= '9'; ++p) number = number * 10 + (*p - '0');
  return number;
}

std::string EnvelopeLine(const EMENVELOPE& envelope, int kind) {
  const char* subject = envelope.subject ? envelope.subject : "";
  if (kind != kMailEnvelope) subject = std::strlen(subject) > kDocumentSubjectSkip ? subject + kDocumentSubjectSkip : "";
  const char* sender = envelope.sender.address ? envelope.sender.address : "";
  const auto byte = [&](int i) { return static_cast<int>(static_cast<int8_t>(envelope.stamp[i])); };
  // The stamp's year counts from 1900 (126 is 2026); the line shows it in two digits, as
  // dates were written when the line was designed ("13/12/26"). The byte is read unsigned so
  // that 2028 and later (128 and up) never show a negative year.
  const int year = envelope.stamp[2] % 100;
  // "%s\t%d/%d/%02d %02d:%02d\t%s", built piece by piece (one for every envelope of a poll).
  std::string line;
  line.reserve(kLineBuffer);
  const auto number = [&](int value, bool two_digits) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    if (two_digits && value >= 0 && value < 10) line += '0';
    line.append(digits, end);
  };
  line += sender;
  line += '\t';
  number(byte(0), false), line += '/', number(byte(1), false), line += '/', number(year, true), line += ' ';
  number(byte(3), true), line += ':', number(byte(4), true), line += '\t';
  line += subject;
  // A line longer than the buffer (a very long subject) loses the end of its subject.
  if (line.size() > kLineBuffer - 1) line.resize(kLineBuffer - 1);
  return line;
}

LRESULT OnEnvelopeMessage(LPARAM lparam) {
  auto* envelope = reinterpret_cast<EMENVELOPE*>(lparam);
  if (!envelope) return 0;
  if (envelope->subject) DosToWin(envelope->subject, envelope->subject);
  int kind = kMailEnvelope;
  bool skipped = false;
  if (DocumentNumber(envelope->subject) != 1) {
    kind = kDocumentEnvelope;
    // The cover envelope of a document-flow parcel carries nothing to read.
    skipped = envelope->subject && std::strstr(envelope->subject, cp1251_literal("Конверт для документооборота"));
  }
  if (!skipped) {
    const std::string line = EnvelopeLine(*envelope, kind);
    const HWND list = Notifier().list_box;
    const LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (index >= 0) SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), kind);
    PollState& poll = ThePoll();
    ++poll.listed;
    // The notification names the subject as the line shows it (a document's without its tag).
    poll.lines.push_back({line, envelope->sender.address ? envelope->sender.address : "",
                          line.substr(line.find('\t', line.find('\t') + 1) + 1)});
  }
  // The envelope is ours now; the library's heap outlives its unload here, so it is given
  // back as soon as its line is built.
  if (auto free_envelope = BoundMailFunction<EmlFreeEnvelopeProc>("EMLFREEENVELOPE")) free_envelope(envelope);
  return 1;
}

void MeasureListLine(MEASUREITEMSTRUCT* item) {
  const HDC dc = GetDC(0);
  const HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  TEXTMETRIC tm = {};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  const int text_height = tm.tmHeight + tm.tmExternalLeading + 2;
  const int icon_height = IconHeight() / 2 + 2;
  item->itemHeight = static_cast<UINT>(std::max(text_height, icon_height));
}

namespace {

void DrawLineContent(const DRAWITEMSTRUCT* item, bool selected) {
  const HWND list = item->hwndItem;
  const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  const int index = static_cast<int>(item->itemID);
  if (index < 0 || index >= count) return;
  const LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 3) return;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  const int kind = static_cast<int>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));

  std::string columns[3];
  size_t start = 0;
  for (int c = 0; c < 2; ++c) {
    const size_t tab = text.find('\t', start);
    if (tab == std::string::npos) {
      columns[c] = text.substr(start);
      start = text.size();
      break;
    }
    columns[c] = text.substr(start, tab - start);
    start = tab + 1;
  }
  if (start < text.size()) columns[2] = text.substr(start);

  static const COLORREF kDocumentColours[3] = {RGB(0, 128, 0), RGB(128, 0, 0), RGB(0, 0, 128)};
  const HDC dc = item->hDC;
  const HGDIOBJ old_font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  const int I = IconHeight();
  const int offsets[3] = {10, 120, 230};
  // Each column ends before the next one starts, the last one at the list's right edge (a
  // long subject ends with "…").
  RECT client = {};
  GetClientRect(list, &client);
  for (int c = 0; c < 3; ++c) {
    COLORREF colour = kind == kMailEnvelope ? RGB(0, 0, 0) : kDocumentColours[c];
    if (selected) colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    SetTextColor(dc, colour);
    const int x = item->rcItem.left + I + offsets[c];
    const int end = c < 2 ? item->rcItem.left + I + offsets[c + 1] - kColumnGap : client.right - 2;
    const std::string shown = Fitted(dc, columns[c], end - x);
    TextOut(dc, x, item->rcItem.top, shown.c_str(), static_cast<int>(shown.size()));
  }
  const HICON icon = LoadIcon(Notifier().instance, MAKEINTRESOURCE(kind == kMailEnvelope ? 118 : 119));
  if (icon != 0) DrawIcon(dc, item->rcItem.left, item->rcItem.top, icon);
  SetBkMode(dc, old_mode);
  SelectObject(dc, old_font);
}

void DrawNormal(const DRAWITEMSTRUCT* item, bool focus_rect) {
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_WINDOW));
  DrawLineContent(item, false);
  if (focus_rect) {
    RECT r = item->rcItem;
    --r.bottom;
    DrawFocusRect(item->hDC, &r);
  }
}

void DrawSelected(const DRAWITEMSTRUCT* item) {
  RECT r = item->rcItem;
  --r.bottom;
  FillRect(item->hDC, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  DrawFocusRect(item->hDC, &r);
  DrawLineContent(item, true);
}

}  // namespace

void DrawListLine(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  if (item->itemAction & ODA_SELECT) {
    DrawNormal(item, false);
    return;
  }
  if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_FOCUS))) return;
  const LRESULT current = SendMessage(item->hwndItem, LB_GETCURSEL, 0, 0);
  const bool is_current = current >= 0 && static_cast<UINT>(current) == item->itemID;
  if (!is_current) DrawNormal(item, false);
  else if (GetFocus() == item->hwndItem) DrawSelected(item);
  else DrawNormal(item, true);
}

}  // namespace vantrel

// The library's own message box, dialog 7500: an icon, a centred text and one to three
// buttons with Russian captions, centred on the screen, closing itself after a timeout.
// Results are the platform's (IDOK .. IDNO).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/msgbox.h"
#include "platform/types.h"

constexpr int kMessageBoxDialogId = 7500;
constexpr int16_t kMessageBoxTimeoutSeconds = 20;

// The style of the library's warnings: task-modal, the exclamation icon and one "Ok".
constexpr uint16_t kExclamationOk = MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK;

// Style: low four bits the button set (MB_OK .. MB_RETRYCANCEL; above 5 as 5), bits 4..7
// the icon (MB_ICONHAND .. MB_ICONASTERISK); other bits are ignored. A null text or caption
// leaves the template's. A timeout of 0 or less never closes the box by itself.
int MessageBoxDialog(platform::HWND owner, const char* text, const char* caption, uint16_t style,
                     int16_t timeout_seconds, uint16_t timeout_result);

// Formats the text (at most 255 characters) and shows it with no owner; unanswered for 20
// seconds the box closes with IDCANCEL.
int ShowMessage(uint16_t style, const char* caption, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VShowMessage(uint16_t style, const char* caption, const char* format, va_list args);
// The same with caption (at most 99 characters) and text format (at most 299) from the
// library's string table; a missing entry gives an empty string.
int ShowStringMessage(uint16_t style, uint16_t caption_id, uint16_t text_id, ...);

// The four-answer confirmation dialog (7205) the address book asks before it deletes.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int kConfirmDialogId = 7205;

// Answers of AskConfirm.
constexpr int kConfirmYes = 1;     // "Да" (also Enter)
constexpr int kConfirmAll = 2;     // "Все"
constexpr int kConfirmNo = -1;     // "Нет"
constexpr int kConfirmCancel = 0;  // "Отказ" (also Escape)

// Asks the question formatted from format and the values, under caption (null keeps the
// template's "Подтверждение").
int AskConfirm(platform::HWND owner, const char* caption, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same with caption (at most 99 characters) and format (at most 299) from the library's
// string table.
int AskConfirm(platform::HWND owner, uint16_t caption_id, uint16_t format_id, ...);

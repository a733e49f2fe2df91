// The question the address book asks before it deletes a record, and the answer state that
// carries "Все" (delete the rest unasked) and "Отказ" (delete nothing more) across the
// questions of one delete command.
//
// The question goes through one seam, the asker: by default the library's confirmation
// dialog; tests and scripted runs put their own in its place.
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"
#include "ulmex/addressbook/address_records.h"

namespace ulmex {

// Answers of the confirmation dialog.
enum ConfirmAnswer : int {
  kAnswerCancel = 0,  // "Отказ": keep this record and every later one
  kAnswerYes = 1,     // "Да"
  kAnswerNo = -1,     // "Нет": keep this record, ask about the next
  kAnswerAll = 2,     // "Все": delete this one and the rest unasked
};

// String-table numbers of the deletion questions and their caption.
constexpr int kDeleteCaptionText = 5023;       // "Подтверждение  удаления"
constexpr int kDeleteIndividualText = 5019;    // "Удалить  адресата  <%s>?"
constexpr int kDeleteGroupText = 5020;         // "Удалить  группу  <%s>?"
constexpr int kDeleteGatewayText = 5021;       // "Удалить  шлюз  <%s>?"
constexpr int kDeleteExternalText = 5022;      // "Удалить  внешнего  адресата  <%s>?"

struct DeleteQuestion {
  platform::HWND owner = 0;
  int captionText = kDeleteCaptionText;
  int questionText = kDeleteIndividualText;
  std::string description;  // the record's description in code page 1251, for the "%s"
};

// Returns one ConfirmAnswer.
using DeleteAsker = std::function<int(const DeleteQuestion&)>;

// Puts an asker in place of the library's dialog; an empty one brings the dialog back.
void SetDeleteAsker(DeleteAsker asker);
// The window that owns the question (the dialog the user deletes from).
void SetDeleteConfirmOwner(platform::HWND owner);

// Each delete command starts by asking again, whatever the previous command was answered.
void ResetConfirmState();
// −1 ask, 1 last answer yes, 2 "Все" chosen, 0 "Отказ" chosen.
int ConfirmState();

// Asks about the record unless "Все" or "Отказ" already answered for this command. Returns
// 1 or 2 for a yes, 0 for "Нет" and "Отказ".
int ConfirmDelete(const TBaseAdr& record);

}  // namespace ulmex

/*
 * Asks, through a replaceable asker, whether a record may be deleted, and keeps the answer in
 * file-level state that later ConfirmDelete calls consult until ResetConfirmState sets it back to
 * asking.
 */
#include "ulmex/addressbook/delete_confirmation.h"

#include "common/cyrillic.h"
#include "ulmex/diag/confirm_dialog.h"

namespace ulmex {

// Dialog answers are stored and returned unchanged as ConfirmAnswer values, so both sets of codes
// must agree.
static_assert(kAnswerYes == kConfirmYes && kAnswerNo == kConfirmNo && kAnswerAll == kConfirmAll &&
              kAnswerCancel == kConfirmCancel);

namespace {

int confirmState = kAnswerNo;  // ask
platform::HWND confirmOwner = 0;

int AskThroughDialog(const DeleteQuestion& question) {
  return AskConfirm(question.owner, static_cast<uint16_t>(question.captionText),
                    static_cast<uint16_t>(question.questionText), question.description.c_str());
}

DeleteAsker& Asker() {
  // A function-local static, so the default asker is in place before the first use.
  static DeleteAsker asker = AskThroughDialog;
  return asker;
}

int QuestionFor(uint8_t adrKind) {
  switch (adrKind) {
    case akGroup: return kDeleteGroupText;
    case akGateway: return kDeleteGatewayText;
    case akExternal: return kDeleteExternalText;
    default: return kDeleteIndividualText;
  }
}

}  // namespace

// An empty std::function would throw when called; the dialog is put back instead.
void SetDeleteAsker(DeleteAsker asker) { Asker() = asker ? std::move(asker) : DeleteAsker(AskThroughDialog); }

void SetDeleteConfirmOwner(platform::HWND owner) { confirmOwner = owner; }

void ResetConfirmState() { confirmState = kAnswerNo; }

int ConfirmState() { return confirmState; }

int ConfirmDelete(const TBaseAdr& record) {
  // Only "ask" (−1) or a previous yes (1) asks again; after 2 or 0 no question is shown.
  if (confirmState == kAnswerNo || confirmState == kAnswerYes) {
    DeleteQuestion question;
    question.owner = confirmOwner;
    question.questionText = QuestionFor(record.adrKind);
    // The buffer holds the description width plus a terminator.
    char description[kDescriptionWidth + 1];
    question.description = DosToWin(record.description(), description);
    int answer = Asker()(question);
    // The dialog has four answers; anything else is taken as "Отказ".
    bool known = answer == kAnswerYes || answer == kAnswerNo || answer == kAnswerAll || answer == kAnswerCancel;
    confirmState = known ? answer : kAnswerCancel;
  }
  // Example: "Нет" stores −1 and returns 0; "Все" stores 2, which every later call returns without
  // asking.
  return confirmState == kAnswerNo ? 0 : confirmState;
}

}  // namespace ulmex

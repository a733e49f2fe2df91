// Dialog 7205 and AskConfirm. The caption and question travel with the dialog's window.
#include "ulmex/diag/confirm_dialog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "ulmex/diag/dialog_helpers.h"
#include "ulmex/ulmex.h"

using namespace platform;

namespace {

// Button ids handled in WM_COMMAND; each maps to one kConfirm answer, and IDOK, sent by Enter,
// also gives kConfirmYes.
constexpr int kButtonYes = 6;
constexpr int kButtonNo = 7;
constexpr int kButtonAll = 101;
constexpr int kButtonCancel = IDCANCEL;
constexpr int kQuestionText = 100;

// Lives on Ask's stack for the whole modal run; its address reaches WM_INITDIALOG as lparam and is
// read only there.
struct ConfirmParams {
  const char* caption;  // null: the template's
  std::string question;
};

// Formats in two passes: measure with a copy of args, then allocate length + 1 for the terminator
// and drop it afterwards. For example, "Delete %d?" with 3 measures 9 and allocates 10. A null
// format, an empty result or an encoding error gives "".
std::string FormatQuestion(const char* format, va_list args) {
  if (format == nullptr) return {};
  va_list measure;
  // The measuring call uses up its va_list, so the second pass needs the untouched original.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

int Ask(HWND owner, const char* caption, const char* format, va_list args) {
  // The question is formatted before the dialog opens, so the procedure only copies finished text.
  ConfirmParams params{caption, FormatQuestion(format, args)};
  return RunDialog(owner, DLGGETCONFIRMPROC, kConfirmDialogId, reinterpret_cast<LPARAM>(&params));
}

}  // namespace

extern "C" BOOL DLGGETCONFIRMPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* params = reinterpret_cast<const ConfirmParams*>(lparam);
      CenterDialog(dialog);
      // A null parameter leaves both of the template's texts in place.
      if (params != nullptr) {
        if (params->caption != nullptr) SetWindowText(dialog, params->caption);
        SetDlgItemText(dialog, kQuestionText, params->question.c_str());
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kButtonYes:
        case IDOK: EndDialog(dialog, kConfirmYes); return TRUE;
        case kButtonAll: EndDialog(dialog, kConfirmAll); return TRUE;
        case kButtonNo: EndDialog(dialog, kConfirmNo); return TRUE;
        // IDCANCEL also comes from Escape, giving kConfirmCancel, 0.
        case kButtonCancel: EndDialog(dialog, kConfirmCancel); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

int AskConfirm(HWND owner, const char* caption, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = Ask(owner, caption, format, args);
  va_end(args);
  return result;
}

// The caption here is a buffer and never null, so a missing caption string sets an empty title
// instead of keeping the template's. The buffers stay valid until Ask returns.
int AskConfirm(HWND owner, uint16_t caption_id, uint16_t format_id, ...) {
  const CaptionAndFormat texts = LoadCaptionAndFormat(caption_id, format_id);
  va_list args;
  va_start(args, format_id);
  const int result = Ask(owner, texts.caption, texts.format, args);
  va_end(args);
  return result;
}

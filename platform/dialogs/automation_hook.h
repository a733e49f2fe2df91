// The modal loop's side of the automation hook: what answered a dialog, and the history.
#pragma once

#include "platform/automation.h"

namespace platform::automation::hook {

enum class Answer {
  acted,       // a handler (or the fallback) acted on the dialog
  leave_open,  // a handler asked to let the dialog end by itself (its timer)
  none,        // nobody answered
};

// Runs the handler that matches, or the fallback in headless mode; records the dialog in
// the history and answers the index of its record.
Answer answer(const DialogInfo& info, bool headless, size_t& record);
// Records a dialog that ended before anybody could answer it.
size_t note(const DialogInfo& info);
void finish(size_t record, int result, bool answered);
// "dialog 7200 captioned ..." for messages.
std::string describe_dialog(const DialogInfo& info);
}  // namespace platform::automation::hook

namespace platform::automation {
void record_beep(UINT type);

}  // namespace platform::automation::hook

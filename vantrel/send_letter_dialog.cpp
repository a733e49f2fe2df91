// Placeholder until the send-letter dialog is written: the dialog is not offered yet.
#include "vantrel/send_letter_dialog.h"

namespace vantrel {

int RunSendLetterDialog(platform::HWND) { return 0; }

}  // namespace vantrel

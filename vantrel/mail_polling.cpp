#include "vantrel/mail_polling.h"

namespace vantrel {

PollState& ThePoll() {
  static PollState poll;
  return poll;
}
int MailBoxChanged() { return 0; }
void ForgetMailBox() {}
int ListEnvelopes(platform::HWND) { return 0; }
void OnPollTimer() {}
void PollNow() {}
void LaunchProgram(platform::HWND, int) {}

}  // namespace vantrel

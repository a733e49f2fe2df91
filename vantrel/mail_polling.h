// Polling the user's box: the panel's 10-second timer, the cheap change test on the central
// MAIL.BOX of the post office, the listing through the library, the alerts when new envelopes
// have arrived, and starting the mail and document-flow programs.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace vantrel {

// A line the current poll added, with what a desktop notification names (1251 text).
struct ListedLine {
  std::string line;
  std::string sender;
  std::string subject;
};

struct PollState {
  int32_t ticks = 0;          // timer ticks since the last poll
  int16_t listed = 0;         // lines this poll added to the list
  int16_t previous = 0;       // lines the poll before added
  long mailbox_size = 0;      // MAIL.BOX at the last look; 0 when forgotten
  std::time_t mailbox_time = 0;
  long box_size = 0;          // the user's own box at the last look
  std::time_t box_time = 0;
  bool force = true;          // the first change test reports a change without comparing
  bool listed_once = false;   // a listing has run since the start
  char user_name[16] = {};    // as the library last reported it (15 characters)
  std::vector<ListedLine> lines;           // added by this poll
  std::vector<std::string> previous_lines; // the lines of the poll before
  // The watched file as last looked up in the profiles, and where the drive map put it.
  bool watched_known = false;
  std::string watched_dos;
  std::string watched_host;
  std::string box_dos;        // the user's own box beside it, and where the drive map put it
  std::string box_host;
};

PollState& ThePoll();

// 1 when a poll should talk to the library.
int MailBoxChanged();
// The watched file: IsCnfDir of the library's ini file + "\MAIL\MAIL.BOX"; empty when the
// ini file or the key is missing.
std::string WatchedMailBox();
// Forgets the remembered sizes and times, so that the next change test reports a change.
void ForgetMailBox();
// Asks the library for the user's box: 1 when it was asked, else 0.
int ListEnvelopes(platform::HWND client);
// The panel's timer message for timer 1.
void OnPollTimer();
// Runs the next poll at once (F5, the system-menu item, after the options dialog).
void PollNow();
// Starts (or brings forward) the program for a line's kind: 1 mail, anything else document flow.
void LaunchProgram(platform::HWND owner, int kind);

}  // namespace vantrel

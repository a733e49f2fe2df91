// Polling: every tick of the panel's 10-second timer counts; after six ticks per minute of the
// interval a poll looks at MAIL.BOX, and only when its size or time changed does it load the
// library and list the user's box. More lines than at the poll before raise the alerts.
#include "vantrel/mail_polling.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "vantrel/desktop_alerts.h"
#include "vantrel/envelope_list.h"
#include "vantrel/mail_binding.h"
#include "vantrel/notifier_state.h"
#include "vantrel/poll_report.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/send_letter.h"
#include "vantrel/settings.h"

using namespace platform;

namespace vantrel {
namespace {

constexpr int kProfileText = 128;
constexpr int kLaunchText = 80;
constexpr int kAccessRead = 4;
constexpr size_t kUserNameLength = 15;

std::string MailIniFile(int size) {
  std::vector<char> mail_ini(static_cast<size_t>(size) + 1, '\0');
  if (GetProfileString("QZWMail", "MailINI", "", mail_ini.data(), size) == 0) return {};
  return std::string(mail_ini.data()) + "\\qzwmail.ini";
}

std::string ReadKey(const std::string& file, const char* key, int size) {
  std::vector<char> value(static_cast<size_t>(size) + 1, '\0');
  GetPrivateProfileString("QZWMail", key, "", value.data(), size, file.c_str());
  return value.data();
}

void Run(HWND owner, const std::string& command_line, bool report, unsigned message) {
  if (WinExec(command_line.c_str(), SW_SHOWNORMAL) >= 32) return;
  MessageBeep(0);
  if (report) MessageBox(owner, LoadText(message).c_str(), LoadText(kStrError).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

bool RestoreWindowOfClass(const char* class_name) {
  const HWND window = FindWindow(class_name, nullptr);
  if (window == 0) return false;
  ShowWindow(window, SW_RESTORE);
  return true;
}

// New envelopes: the window comes forward, then sound, message and program, as set.
void RaiseAlerts() {
  const NotifierState& state = Notifier();
  const Settings& s = TheSettings();
  ReportAlert(LoadText(kStrNewDocuments));
  ShowWindow(state.main_window, SW_RESTORE);
  if (s.play_wav && s.wav_path.size() > 1) sndPlaySound(s.wav_path.c_str(), SND_ASYNC);
  std::vector<Arrival> arrivals;
  const PollState& poll = ThePoll();
  for (const ListedLine& line : poll.lines) {
    if (std::find(poll.previous_lines.begin(), poll.previous_lines.end(), line.line) == poll.previous_lines.end())
      arrivals.push_back({line.sender, line.subject});
  }
  NotifyArrivals(arrivals);
  if (s.message_alert)
    MessageBox(state.panel, LoadText(kStrNewDocuments).c_str(), LoadText(kStrAttention).c_str(), MB_OK | MB_ICONSTOP);
  if (s.program_alert || s.dos_mail_start) {
    const int kind = static_cast<int>(SendMessage(state.list_box, LB_GETITEMDATA, 0, 0));
    LaunchProgram(state.panel, kind);
  }
}

}  // namespace

PollState& ThePoll() {
  static PollState poll;
  return poll;
}

std::string WatchedMailBox() {
  const std::string ini = MailIniFile(kProfileText);
  if (ini.empty()) return {};
  const std::string cnf_dir = ReadKey(ini, "IsCnfDir", kProfileText);
  if (cnf_dir.empty()) return {};
  return cnf_dir + "\\MAIL\\MAIL.BOX";
}

// Only the size and time of MAIL.BOX are looked at, and the file is not opened, so the test
// never contends with the share modes of the workstations writing it. The file's name comes
// from the profiles, read again after every listing (the library reads its settings anew with
// every load) and at every test while none is configured; in between, an unchanged MAIL.BOX
// costs one stat of the host file the drive map gave.
int MailBoxChanged() {
  PollState& poll = ThePoll();
  int result = poll.force ? 1 : 0;
  poll.force = false;
  if (!poll.watched_known || poll.watched_dos.empty()) {
    poll.watched_dos = WatchedMailBox();
    poll.watched_host.clear();
    poll.watched_known = true;
  }
  if (poll.watched_dos.empty()) return result;
  DosFileInfo info = {};
  if (poll.watched_host.empty() || host_file_info(poll.watched_host, &info) != 0) {
    const ResolvedPath resolved = resolve_dos_path(poll.watched_dos);
    poll.watched_host.clear();
    if (resolved.error != 0 || !resolved.exists || host_file_info(resolved.host, &info) != 0) return 0;
    poll.watched_host = resolved.host;
  }
  const char* watched = poll.watched_dos.c_str();
  if (result) return platform::access(watched, kAccessRead) == 0 ? 1 : 0;
  if (info.size == poll.mailbox_size && info.mtime == poll.mailbox_time) return 0;
  if (platform::access(watched, kAccessRead) != 0) return 0;
  poll.mailbox_size = info.size;
  poll.mailbox_time = info.mtime;
  return 1;
}

void ForgetMailBox() {
  ThePoll().mailbox_size = 0;
  ThePoll().mailbox_time = 0;
}

int ListEnvelopes(HWND client) {
  PollState& poll = ThePoll();
  if (!MailProgramsRunning()) {
    const uint16_t session = BindMailLibrary(client, Notifier().program_directory, SessionUserType());
    std::string name = LoadText(kStrUnknownUser);
    if (session != 0) {
      char buffer[80] = {};
      if (auto who_am_i = BoundMailFunction<EmlWhoAmIProc>("EMLWhoAmI")) who_am_i(buffer, 80);
      buffer[sizeof buffer - 1] = '\0';
      name = buffer;
    }
    std::snprintf(poll.user_name, sizeof poll.user_name, "%.*s", static_cast<int>(kUserNameLength), name.c_str());
    if (auto header = BoundMailFunction<EmlGetEnvelopeHeaderProc>("EMLGetEnvelopeHeader")) {
      if (!TheMailLibrary().offline) header(TheMailLibrary().session, EML_BOX_USER, 1);
      ReleaseMailLibrary();
      poll.watched_known = false;
      return 1;
    }
    ReleaseMailLibrary();
  }
  ForgetMailBox();
  return 0;
}

void OnPollTimer() {
  PollState& poll = ThePoll();
  const NotifierState& state = Notifier();
  ++poll.ticks;
  // A message box of the library (or an alert) runs a modal loop that goes on dispatching
  // this timer: the poll under way finishes before another one starts. So does a letter being
  // sent, which holds the library bound (a poll's release would unload it under the send).
  static bool polling = false;
  if (polling || SendingLetter() || poll.ticks <= 6 * TheSettings().timer_tick) return;
  poll.ticks = 0;
  polling = true;
  struct Done {
    ~Done() { polling = false; }
  } done;
  if (!MailBoxChanged()) return;

  SendMessage(state.list_box, LB_RESETCONTENT, 0, 0);
  poll.previous = poll.listed;
  poll.listed = 0;
  poll.previous_lines.clear();
  for (ListedLine& line : poll.lines) poll.previous_lines.push_back(std::move(line.line));
  poll.lines.clear();

  SetWindowText(state.panel, LoadText(kStrPolling).c_str());
  const int asked = ListEnvelopes(state.main_window);
  SetWindowText(state.panel, LoadText(kStrCaption).c_str());
  SendMessage(state.list_box, LB_SETCURSEL, 0, 0);
  if (asked == 1) MailBoxChanged();  // records the file as the library's work left it
  ShowWaitingCount(poll.listed);
  ReportList();
  if (poll.listed == 0 || poll.listed <= poll.previous) return;
  RaiseAlerts();
}

void PollNow() {
  ThePoll().ticks = 6 * TheSettings().timer_tick;
  if (Notifier().panel != 0) SendMessage(Notifier().panel, WM_TIMER, kPollTimer, 0);
}

void LaunchProgram(HWND owner, int kind) {
  const Settings& s = TheSettings();
  if (s.dos_mail_start) {
    Run(owner, s.dos_mail_path, true, kStrDosMailFailed);
    return;
  }
  if (kind == kMailEnvelope) {
    if (RestoreWindowOfClass("QZMailMDI")) return;
    const std::string ini = MailIniFile(kLaunchText);
    if (ini.empty()) return;
    Run(owner, ReadKey(ini, "ExeMailDir", kLaunchText) + "\\qzwmail.exe", false, 0);
    return;
  }
  if (RestoreWindowOfClass("QZDocFlow")) return;
  char directory[kLaunchText + 1] = {};
  if (GetProfileString("QZWMail", "QZDFLOWDIR", "", directory, kLaunchText) == 0) return;
  // The value carries its own trailing backslash.
  Run(owner, std::string(directory) + "loader.exe wp", true, kStrDocFlowFailed);
}

}  // namespace vantrel

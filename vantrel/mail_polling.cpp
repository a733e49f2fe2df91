// Polling: every tick of the panel's 10-second timer counts; after six ticks per minute of the
// interval a poll looks at MAIL.BOX, and only when its size or time changed does it load the
// library and list the user's box. More lines than at the poll before raise the alerts.
#include "vantrel/mail_polling.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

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
#include "vantrel/terminal_messages.h"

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

// A text of the string table with each "%s" replaced by the next of args, in order.
std::string Filled(unsigned id, std::initializer_list<std::string> args) {
  std::string text = LoadText(id);
  size_t at = 0;
  for (const std::string& arg : args) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, arg);
    at += arg.size();
  }
  return text;
}

void ReportLaunchFailure(HWND owner, const std::string& message) {
  MessageBox(owner, message.c_str(), LoadText(kStrError).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Runs the command line; a failure beeps and says which program could not start and where
// it is set (message).
void Run(HWND owner, const std::string& command_line, const std::string& message) {
  if (WinExec(command_line.c_str(), SW_SHOWNORMAL) >= 32) return;
  MessageBeep(0);
  ReportLaunchFailure(owner, message);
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
  if (s.desktop_notify) NotifyArrivals(arrivals);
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

namespace {

// Size and time of one watched file (its host path kept between looks); false when it cannot
// be found. The file is not opened.
bool LookAt(const std::string& dos, std::string& host, DosFileInfo& info) {
  if (!host.empty() && host_file_info(host, &info) == 0) return true;
  const ResolvedPath resolved = resolve_dos_path(dos);
  host.clear();
  if (resolved.error != 0 || !resolved.exists || host_file_info(resolved.host, &info) != 0) return false;
  host = resolved.host;
  return true;
}

// The user's own box beside MAIL.BOX: the user named in the library's ini file + ".BOX";
// empty when the ini file, the name or MAIL.BOX is not known.
std::string WatchedUserBox(const std::string& mail_box) {
  const std::string ini = MailIniFile(kProfileText);
  std::string name = ini.empty() ? std::string() : ReadKey(ini, "Name", kProfileText);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const size_t slash = mail_box.find_last_of('\\');
  if (name.empty() || name.find_first_of("\\/:.") != std::string::npos || slash == std::string::npos) return {};
  return mail_box.substr(0, slash + 1) + name + ".BOX";
}

}  // namespace

// Only the size and time of MAIL.BOX and of the user's own box are looked at, and neither file
// is opened, so the test never contends with the share modes of the workstations writing them.
// MAIL.BOX changes with every letter of the post office; the user's box as well, because a
// sender appends the user's entry after the letter's record: a listing that ran in between
// misses the letter, and only the box tells that it came. The sizes and times are taken before
// the listing, so whatever changes while it runs shows at the next test. The file's name comes
// from the profiles, read at every test: when the post office moves (IsCnfDir or the user's
// name changed), the new files are watched from then on, and the move counts as a change. An
// unchanged post office costs the profile look-ups (cached by the platform) and two stats of
// the host files the drive map gave.
int MailBoxChanged() {
  PollState& poll = ThePoll();
  bool changed = poll.force;
  poll.force = false;
  std::string watched = WatchedMailBox();
  std::string box = WatchedUserBox(watched);
  if (!poll.watched_known || watched != poll.watched_dos || box != poll.box_dos) {
    if (poll.watched_known) {
      changed = true;
      ForgetMailBox();
    }
    poll.watched_dos = std::move(watched);
    poll.watched_host.clear();
    poll.box_dos = std::move(box);
    poll.box_host.clear();
    poll.watched_known = true;
  }
  if (poll.watched_dos.empty()) return changed ? 1 : 0;
  DosFileInfo info = {};
  if (!LookAt(poll.watched_dos, poll.watched_host, info)) return 0;
  if (info.size != poll.mailbox_size || info.mtime != poll.mailbox_time) changed = true;
  DosFileInfo box_info = {};
  if (!poll.box_dos.empty() && LookAt(poll.box_dos, poll.box_host, box_info) &&
      (box_info.size != poll.box_size || box_info.mtime != poll.box_time))
    changed = true;
  if (!changed || platform::access(poll.watched_dos.c_str(), kAccessRead) != 0) return 0;
  poll.mailbox_size = info.size;
  poll.mailbox_time = info.mtime;
  poll.box_size = box_info.size;
  poll.box_time = box_info.mtime;
  return 1;
}

void ForgetMailBox() {
  ThePoll().mailbox_size = 0;
  ThePoll().mailbox_time = 0;
  ThePoll().box_size = 0;
  ThePoll().box_time = 0;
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
  ListEnvelopes(state.main_window);
  // The caption names whose box is shown ("Vantrel - IVANOV.AAA"): notifiers of several
  // workstations are told apart on the desktop.
  std::string caption = LoadText(kStrCaption);
  if (poll.user_name[0] != '\0') caption += std::string(" - ") + poll.user_name;
  SetWindowText(state.panel, caption.c_str());
  SetWindowText(state.main_window, caption.c_str());
  // The first listing tells whether the workstation is set up for mail at all: without its
  // settings the library has said what is missing, and watching makes no sense.
  const bool first_listing = !poll.listed_once;
  poll.listed_once = true;
  if (first_listing && NotSetUpSaid()) {
    std::fprintf(stderr, "vantrel: this workstation is not set up for mail: run ulmex-po workstation\n");
    PostQuitMessage(kExitNotSetUp);
    return;
  }
  SendMessage(state.list_box, LB_SETCURSEL, 0, 0);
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
    Run(owner, s.dos_mail_path, LoadText(kStrDosMailFailed) + Filled(kStrDosMailHow, {s.dos_mail_path}));
    return;
  }
  if (kind == kMailEnvelope) {
    if (RestoreWindowOfClass("QZMailMDI")) return;
    const std::string ini = MailIniFile(kLaunchText);
    if (ini.empty()) {
      MessageBeep(0);
      ReportLaunchFailure(owner, LoadText(kStrMailUnconfigured));
      return;
    }
    const std::string command_line = ReadKey(ini, "ExeMailDir", kLaunchText) + "\\qzwmail.exe";
    Run(owner, command_line, Filled(kStrMailFailed, {command_line, ini}));
    return;
  }
  if (RestoreWindowOfClass("QZDocFlow")) return;
  char directory[kLaunchText + 1] = {};
  if (GetProfileString("QZWMail", "QZDFLOWDIR", "", directory, kLaunchText) == 0) {
    MessageBeep(0);
    ReportLaunchFailure(owner, LoadText(kStrDocFlowUnset));
    return;
  }
  // The value carries its own trailing backslash.
  const std::string command_line = std::string(directory) + "loader.exe wp";
  Run(owner, command_line, LoadText(kStrDocFlowFailed) + Filled(kStrDocFlowHow, {command_line}));
}

}  // namespace vantrel

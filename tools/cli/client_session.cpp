/*
 * Runs the library session behind a hidden window whose static procedure finds the object through
 * g_session. Each library call (List, Collect, Receive, ReceiveTaking, Send) stores a pointer to
 * its handler or output, makes the call and clears the pointer, so messages the library sends
 * during that call reach it and later ones find nothing set. WindowProc dispatches on the message
 * kind, releases listed envelopes it does not keep, and answers received ones as taken or not
 * after checking their files.
 */
#include "tools/cli/client_session.h"

#include <filesystem>
#include <system_error>

#include "platform/dos_paths.h"
#include "platform/window.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

constexpr const char* kWindowClass = "UlmexCommandLineClient";
constexpr uint16_t kPlainMailClient = 1;
// The window procedure finds its session through this: the client has one window.
ClientSession* g_session = nullptr;

}  // namespace

ClientSession::ClientSession() {
  platform::WNDCLASS wc{};
  wc.lpfnWndProc = &ClientSession::WindowProc;
  wc.lpszClassName = kWindowClass;
  platform::RegisterClass(&wc);
  window_ = platform::CreateWindow(kWindowClass, "ulmex", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  // From here until destruction WindowProc reaches this object; the destructor clears the pointer
  // last.
  g_session = this;
}

ClientSession::~ClientSession() {
  // Undone in reverse: log-off before the session stops, the session before its window goes.
  if (connected_) EMLDisconnect(session_);
  if (session_ != 0) EMLGlobalStop(session_);
  if (window_ != 0) platform::DestroyWindow(window_);
  g_session = nullptr;
}

bool ClientSession::Start(const char* receive_directory) { return StartAs(kPlainMailClient, receive_directory); }

bool ClientSession::StartAs(uint16_t user_type, const char* receive_directory) {
  if (window_ == 0) return false;
  std::string host;
  // Only a DOS path that converts to a host path is remembered, canonical so MissingFile can
  // compare parent directories; otherwise receive_directory_ stays empty and MissingFile checks
  // nothing.
  if (receive_directory != nullptr && platform::dos_to_host(receive_directory, host) == 0)
    receive_directory_ = std::filesystem::weakly_canonical(host).string();
  session_ = EMLGlobalStart(window_, nullptr, user_type, receive_directory);
  return session_ != 0;
}

bool ClientSession::StartLocalOnly() {
  // Refuses when the window is missing or a session already runs, so it can only follow a failed
  // or absent Start.
  if (window_ == 0 || session_ != 0) return false;
  auto settings = std::make_unique<LocalOnlySettings>();
  if (!settings->Make()) return false;
  session_ = EMLGlobalStart(window_, settings->ini_path().c_str(), kPlainMailClient, nullptr);
  if (session_ == 0) return false;
  // The settings are kept only once a session started on them, and then live as long as this
  // object.
  local_only_ = std::move(settings);
  return true;
}

bool ClientSession::Connect() {
  connected_ = EMLConnect(session_, 1) == 0;
  return connected_;
}

bool ClientSession::List(uint16_t box_kind, const EnvelopeHandler& handler) {
  handler_ = &handler;
  const uint16_t result = EMLGetEnvelopeHeader(session_, box_kind, 0);
  handler_ = nullptr;
  return result == 0;
}

bool ClientSession::Collect(uint16_t box_kind, std::vector<OwnedEnvelope>& envelopes, const EnvelopeFilter& keep) {
  collected_ = &envelopes;
  keep_ = &keep;
  const uint16_t result = EMLGetEnvelopeHeader(session_, box_kind, 0);
  collected_ = nullptr;
  keep_ = nullptr;
  return result == 0;
}

uint16_t ClientSession::Receive(const EMENVELOPE& envelope, const ReceivedHandler& handler) {
  received_handler_ = &handler;
  not_taken_.clear();
  const uint16_t result = EMLReceiveEnvelope(session_, &envelope);
  received_handler_ = nullptr;
  // Example: the library answers 0 but a file was missing, so not_taken_ holds a reason and the
  // result is 1.
  return result != 0 || !not_taken_.empty() ? 1 : 0;
}

uint16_t ClientSession::ReceiveTaking(const EMENVELOPE& envelope, const TakingHandler& handler) {
  taking_handler_ = &handler;
  not_taken_.clear();
  const uint16_t result = EMLReceiveEnvelope(session_, &envelope);
  taking_handler_ = nullptr;
  return result != 0 || !not_taken_.empty() ? 1 : 0;
}

std::string ClientSession::MissingFile(const EMENVELOPE& envelope) const {
  // A receipt brings no files.
  if (envelope.status == EML_STATUS_RECEIPT || receive_directory_.empty()) return {};
  // Every file item must pass both tests below; the first that fails is named in the answer.
  for (int i = 0; envelope.files != nullptr && i < envelope.files->count; ++i) {
    const EMFILEITEM* item = envelope.files->items[i];
    const std::string name = item != nullptr && item->name != nullptr ? tools::DosText(item->name) : "-";
    std::string host;
    if (item == nullptr || item->storedFile == nullptr || platform::dos_to_host(item->storedFile, host) != 0)
      return name + " was not delivered";
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(host, error);
    // The file must resolve, lie directly in the receive directory and be a regular file: with
    // directory /r, a stored /r/sub/a.txt has parent /r/sub and fails.
    if (error || file.parent_path() != receive_directory_ || !std::filesystem::is_regular_file(file, error))
      return name + " is not in " + receive_directory_;
  }
  return {};
}

uint16_t ClientSession::Delete(const EMENVELOPE& envelope) {
  return EMLCHStatEnvelope(session_, &envelope, EML_STATE_DELETE);
}

uint16_t ClientSession::Send(const EMENVELOPE& envelope, const SentHandler& handler) {
  sent_handler_ = &handler;
  const uint16_t result = EMLSendEnvelope(session_, &envelope);
  sent_handler_ = nullptr;
  return result;
}

platform::LRESULT ClientSession::WindowProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp,
                                            platform::LPARAM lp) {
  // lp carries the notice; a true answer from the handler deletes the letter's local copy through
  // the session.
  if (msg == EMLM_SENT) {
    const auto* notice = reinterpret_cast<const EMSENTNOTICE*>(lp);
    if (notice == nullptr || notice->envelope == nullptr || g_session == nullptr ||
        g_session->sent_handler_ == nullptr)
      return 0;
    // A plain mail client's answer leaves the local copy alone: the copy is deleted from
    // the local box as any local envelope is.
    if ((*g_session->sent_handler_)(*notice))
      EMLCHStatEnvelope(g_session->session_, notice->envelope, EML_STATE_DELETE);
    return 0;
  }
  if (msg == EMLM_RECEIVED) {
    const auto* received = reinterpret_cast<const EMENVELOPE*>(lp);
    if (received == nullptr || g_session == nullptr) return 0;
    // A received envelope is checked before any handler runs; returning 0 answers not taken, 1
    // taken.
    const std::string missing = g_session->MissingFile(*received);
    if (!missing.empty()) {
      // Not taken: the library deletes what it delivered and keeps the envelope.
      g_session->not_taken_ = missing;
      return 0;
    }
    if (g_session->taking_handler_ != nullptr) {
      g_session->not_taken_ = (*g_session->taking_handler_)(*received);
      // An empty reason from the taking handler means taken; a nonempty one stays in not_taken_
      // and makes the receive fail.
      return g_session->not_taken_.empty() ? 1 : 0;
    }
    if (g_session->received_handler_ != nullptr) (*g_session->received_handler_)(*received);
    return 1;  // every file is in the receive directory: ours now
  }
  if (msg == EMLM_STATE) return 0;  // the deleting call's result says it all
  if (msg != EMLM_ENVELOPE) return platform::DefWindowProc(hwnd, msg, wp, lp);
  auto* envelope = reinterpret_cast<EMENVELOPE*>(lp);
  if (envelope == nullptr) return 0;  // the end mark
  if (g_session != nullptr && g_session->collected_ != nullptr) {
    // An empty filter keeps every envelope; kept ones move into the vector with a deleter that
    // hands them back to EMLFREEENVELOPE.
    if (!*g_session->keep_ || (*g_session->keep_)(*envelope))
      g_session->collected_->emplace_back(envelope, [](EMENVELOPE* kept) { EMLFREEENVELOPE(kept); });
    else
      EMLFREEENVELOPE(envelope);
    return 1;
  }
  if (g_session != nullptr && g_session->handler_ != nullptr) (*g_session->handler_)(*envelope);
  EMLFREEENVELOPE(envelope);  // listed envelopes are the client's to release
  return 1;
}

}  // namespace cli

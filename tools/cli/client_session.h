// One mail session of the command-line client, as any client program holds it: a window
// of the platform layer that receives the library's messages, a session started for it,
// and the log-on when a command needs the post office. Everything is undone in reverse
// order when the object is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/cli/local_only_settings.h"
#include "ulmex/ulmex.h"

namespace cli {

class ClientSession {
 public:
  // Called for each listed envelope; the envelope is released after the call.
  using EnvelopeHandler = std::function<void(const EMENVELOPE&)>;
  // Called with the library's notice of a delivered envelope (valid during the call only);
  // true lets the library drop the letter's local copy (its packed files) at once.
  using SentHandler = std::function<bool(const EMSENTNOTICE&)>;
  // Called with the library's copy of a received envelope whose files now lie in the
  // receive directory (valid during the call only); the session then answers that the
  // client took the files. An envelope with a file that is not there is not taken: the
  // library keeps it, and the receive counts as failed.
  using ReceivedHandler = std::function<void(const EMENVELOPE&)>;
  // A listed envelope kept beyond its message, released through the library.
  using OwnedEnvelope = std::unique_ptr<EMENVELOPE, void (*)(EMENVELOPE*)>;

  ClientSession();
  ~ClientSession();
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // EMLGlobalStart for a plain mail client, with the DOS path of the receive directory or
  // none; false when the library refused (its message boxes have said why on stderr).
  bool Start(const char* receive_directory = nullptr);
  // After Start failed: a session on the local box alone (LocalOnlySettings), which never
  // logs on; false when that cannot start either.
  bool StartLocalOnly();
  // Whether the session works on the local box alone.
  bool local_only() const { return local_only_ != nullptr; }
  // The same for another kind of client: 4 is the special client, which sees the recipients
  // of incoming mail and may name the sender of what it sends.
  bool StartAs(uint16_t user_type, const char* receive_directory);
  // EMLConnect; false when the log-on was refused.
  bool Connect();
  // EMLGetEnvelopeHeader; the handler sees every envelope before the end mark.
  bool List(uint16_t box_kind, const EnvelopeHandler& handler);
  // EMLGetEnvelopeHeader keeping every envelope (or those `keep` accepts), for the calls
  // that need a listed one.
  using EnvelopeFilter = std::function<bool(const EMENVELOPE&)>;
  bool Collect(uint16_t box_kind, std::vector<OwnedEnvelope>& envelopes, const EnvelopeFilter& keep = {});
  // EMLSendEnvelope; the handler sees the delivered envelope. 0 sent, 1 not sent.
  uint16_t Send(const EMENVELOPE& envelope, const SentHandler& handler);
  // EMLReceiveEnvelope of a listed envelope. 0 success, 1 failure (the library's, or a
  // delivered envelope that was not taken; NotTakenReason then says why).
  uint16_t Receive(const EMENVELOPE& envelope, const ReceivedHandler& handler);
  const std::string& NotTakenReason() const { return not_taken_; }
  // A receive whose handler decides whether the client takes the files: it answers an
  // empty string when it did, else why not (then NotTakenReason, and the library keeps
  // the envelope).
  using TakingHandler = std::function<std::string(const EMENVELOPE&)>;
  uint16_t ReceiveTaking(const EMENVELOPE& envelope, const TakingHandler& handler);
  // EMLCHStatEnvelope deleting a listed envelope. 0 done, 1 not done.
  uint16_t Delete(const EMENVELOPE& envelope);
  uint16_t handle() const { return session_; }

 private:
  static platform::LRESULT WindowProc(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM);

  // Why a delivered envelope was not taken: a file missing from the receive directory.
  std::string MissingFile(const EMENVELOPE& envelope) const;

  platform::HWND window_ = 0;
  std::string receive_directory_;  // host path, empty without one
  std::string not_taken_;
  std::unique_ptr<LocalOnlySettings> local_only_;  // outlives the session that reads it
  uint16_t session_ = 0;
  bool connected_ = false;
  const EnvelopeHandler* handler_ = nullptr;
  const SentHandler* sent_handler_ = nullptr;
  const ReceivedHandler* received_handler_ = nullptr;
  const TakingHandler* taking_handler_ = nullptr;
  std::vector<OwnedEnvelope>* collected_ = nullptr;
  const EnvelopeFilter* keep_ = nullptr;
};

}  // namespace cli

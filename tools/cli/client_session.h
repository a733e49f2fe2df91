// One mail session of the command-line client, as any client program holds it: a window
// of the platform layer that receives the library's messages, a session started for it,
// and the log-on when a command needs the post office. Everything is undone in reverse
// order when the object goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ulmex/ulmex.h"

namespace cli {

class ClientSession {
 public:
  // Called for each listed envelope; the envelope is released after the call.
  using EnvelopeHandler = std::function<void(const EMENVELOPE&)>;
  // Called with the library's copy of a delivered envelope (valid during the call only).
  using SentHandler = std::function<void(const EMENVELOPE&)>;

  ClientSession();
  ~ClientSession();
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // EMLGlobalStart for a plain mail client; false when the library refused (its message
  // boxes have said why on stderr).
  bool Start();
  // EMLConnect; false when the log-on was refused.
  bool Connect();
  // EMLGetEnvelopeHeader; the handler sees every envelope before the end mark.
  bool List(uint16_t box_kind, const EnvelopeHandler& handler);
  // EMLSendEnvelope; the handler sees the delivered envelope. 0 sent, 1 not sent.
  uint16_t Send(const EMENVELOPE& envelope, const SentHandler& handler);
  uint16_t handle() const { return session_; }

 private:
  static platform::LRESULT WindowProc(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM);

  platform::HWND window_ = 0;
  uint16_t session_ = 0;
  bool connected_ = false;
  const EnvelopeHandler* handler_ = nullptr;
  const SentHandler* sent_handler_ = nullptr;
};

}  // namespace cli

// The binding of the mail library: for every operation the notifier loads "ulmex.dll" by
// name, binds the functions it needs by name, starts a session for its main window, logs on,
// works, logs off, stops the session and drops the library again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/module.h"
#include "ulmex/envelope.h"

namespace vantrel {

using platform::FARPROC;
using platform::HINSTANCE;
using platform::HWND;

// Signatures of the library functions the notifier binds, by their export names.
using EmlGlobalStartProc = uint16_t (*)(HWND window, const char* ini_path, uint16_t user_type,
                                        const char* directory);
using EmlGlobalStopProc = uint16_t (*)(uint16_t session);
using EmlConnectProc = uint16_t (*)(uint16_t session, uint16_t flag);
using EmlDisconnectProc = uint16_t (*)(uint16_t session);
using EmlWhoAmIProc = uint16_t (*)(char* buffer, uint16_t size);
using EmlGetEnvelopeHeaderProc = uint16_t (*)(uint16_t session, uint16_t box_kind, uint16_t reopen);
using EmlFreeEnvelopeProc = uint16_t (*)(EMENVELOPE* envelope);
using EmlGetNewEnvIdProc = uint16_t (*)(uint8_t* stamp);  // "EMLGetNewEnvId"
using EmlSendEnvelopeProc = uint16_t (*)(uint16_t session, const EMENVELOPE* envelope);  // "EMLSendEnvelope"

// The library as this program holds it between BindMailLibrary and ReleaseMailLibrary.
struct MailLibrary {
  HINSTANCE module = 0;     // 32 or less: not loaded
  int references = 0;       // LoadLibrary references this program took and has not freed
  uint16_t session = 0;     // 0: none
  uint16_t user_type = 1;
  bool offline = false;     // the library's ini file names no post office: no log-on, no listing
  HWND client = 0;          // the window given to EMLGlobalStart
};

MailLibrary& TheMailLibrary();

// Loads the library, starts a session for the client window (directory: the session's receive
// directory), logs on unless offline, and asks the user's name once. The session, or 0.
uint16_t BindMailLibrary(HWND client, const std::string& directory, uint16_t user_type);
// Logs off (unless offline), stops the session and frees the references this program took.
void ReleaseMailLibrary();

// An export of the bound library by name, cast to its signature; nullptr when the library is
// not loaded or lacks the export.
FARPROC MailLibraryExport(const char* name);
template <class Proc>
Proc BoundMailFunction(const char* name) {
  FARPROC address = MailLibraryExport(name);
  return address ? platform::proc_cast<Proc>(address) : nullptr;
}

// 1 when the library's ini file (WIN.INI [QZWMail] MailINI + "\qzwmail.ini") names no
// configuration directory (IsCnfDir).
int PostOfficeUnconfigured();

// Whether the mail program ("QZMailMDI") or the document-flow program ("QZDocFlow") has a
// top-level window: then the notifier leaves the library alone.
bool MailProgramsRunning();

}  // namespace vantrel

// Binding the mail library by name for one operation and dropping it afterwards.
//
// The library is a shared module of the platform: other programs of this process (a test, a
// tool that links it) may hold references of their own, so releasing frees exactly the
// references this program took and never loops until the usage count reaches 0.
#include "vantrel/mail_binding.h"

#include "platform/profile.h"
#include "platform/window.h"

namespace vantrel {
namespace {

constexpr int kProfileText = 128;

}  // namespace

MailLibrary& TheMailLibrary() {
  static MailLibrary library;
  return library;
}

FARPROC MailLibraryExport(const char* name) {
  const MailLibrary& lib = TheMailLibrary();
  if (lib.module <= 32) return nullptr;
  return platform::GetProcAddress(lib.module, name);
}

int PostOfficeUnconfigured() {
  char mail_ini[kProfileText + 1] = {};
  if (platform::GetProfileString("QZWMail", "MailINI", "", mail_ini, kProfileText) == 0) return 0;
  const std::string ini = std::string(mail_ini) + "\\qzwmail.ini";
  char cnf_dir[kProfileText + 1] = {};
  platform::GetPrivateProfileString("QZWMail", "IsCnfDir", "", cnf_dir, kProfileText, ini.c_str());
  return cnf_dir[0] == '\0' ? 1 : 0;
}

bool MailProgramsRunning() {
  return platform::FindWindow("QZMailMDI", nullptr) != 0 || platform::FindWindow("QZDocFlow", nullptr) != 0;
}

uint16_t BindMailLibrary(HWND client, const std::string& directory, uint16_t user_type) {
  MailLibrary& lib = TheMailLibrary();
  const HINSTANCE module = platform::LoadLibrary("ulmex.dll");
  if (module <= 32) return 0;
  lib.module = module;
  ++lib.references;
  lib.user_type = user_type;
  lib.offline = PostOfficeUnconfigured() != 0;
  lib.client = client;

  auto start = BoundMailFunction<EmlGlobalStartProc>("EMLGlobalStart");
  if (!start) return 0;
  lib.session = start(client, nullptr, user_type, directory.c_str());
  if (lib.session != 0 && !lib.offline) {
    auto connect = BoundMailFunction<EmlConnectProc>("EMLConnect");
    if (!connect) return 0;
    connect(lib.session, 1);
  }
  if (lib.session != 0) {
    auto who_am_i = BoundMailFunction<EmlWhoAmIProc>("EMLWhoAmI");
    if (!who_am_i) return 0;
    char name[128] = {};
    who_am_i(name, 127);
  }
  return lib.session;
}

void ReleaseMailLibrary() {
  MailLibrary& lib = TheMailLibrary();
  bool stopped = true;
  if (lib.session != 0) {
    if (!lib.offline) {
      auto disconnect = BoundMailFunction<EmlDisconnectProc>("EMLDisconnect");
      if (disconnect) disconnect(lib.session);
      else stopped = false;
    }
    if (stopped) {
      auto stop = BoundMailFunction<EmlGlobalStopProc>("EMLGlobalStop");
      if (stop) stop(lib.session);
      else stopped = false;
    }
  }
  if (!stopped) return;  // a library without these exports keeps its session and the module
  lib.session = 0;
  if (lib.module > 32) {
    for (; lib.references > 0; --lib.references) platform::FreeLibrary(lib.module);
    lib.module = 0;
  }
}

}  // namespace vantrel

// Log-on and log-off of the post office for a session, and the user's mail name. All
// sessions of the library share one log-on: the first session to log on makes the user
// present (presence.h), the last one to log off takes the presence away.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/window.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/presence.h"
#include "ulmex/core/session_table.h"
#include "ulmex/diag/debug_text.h"
#include "ulmex/ulmex.h"

namespace {

// Kind code of a log-on from a workstation of the local network.
constexpr uint8_t kLocalLogOn = 1;
// The mail application: while it runs, the post office's access belongs to it.
constexpr const char* kMailApplicationClass = "QZMailMDI";

using ulmex::Log;

}  // namespace

extern "C" uint16_t EMLConnect(uint16_t session, uint16_t /*flag*/) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (!settings.cnf_dir || !settings.post_office_dir) {
    Log("    Res => Error");
    Log("    Неизвестен путь к почтовому отделению");
    return 1;
  }
  Log("==> EMLConnect( )");
  if (!SessionExists(session)) {
    Log("    Res => Error");
    Log("    Недействительный handle почтовой сессии");
    return 1;
  }
  ADDDEBFSTR("    User Type %i", SessionUserType(session));

  const uint16_t connection = EMLGetConnectionType();
  if (connection != PO_TYPE_OFFLINE) {
    if (SessionConnectionType(session) != 0)
      Log("    Res => Попытка повторного подключения к узлу");
    else
      SetSessionConnectionType(session, connection);
    if (platform::HWND window = SessionWindow(session)) platform::SendMessage(window, EMLM_CONNECT, connection, 0);
    return 0;
  }

  const std::string directory = ulmex::JoinPath(*settings.post_office_dir, "");
  const int entered = ulmex::Mail_Enter(directory.c_str(), settings.user_name.c_str(), kLocalLogOn, 0, 0, nullptr);
  ADDDEBFSTR("    Mail_Enter( %s,%s )", directory.c_str(), settings.user_name.c_str());
  if (entered < 0) {
    if (!platform::FindWindow(kMailApplicationClass, nullptr)) {
      if (entered == ulmex::kNameInUse) {
        Log("    В системе два пользователя с одним именем");
        Log("    Res => Error!");
      }
      return 1;
    }
    Log("    Доступ принадлежит программе QZWMAIL");
  }

  SetPostOfficeConnectionFlag(1);
  SetSessionConnectionType(session, PO_TYPE_LAN);
  if (platform::HWND window = SessionWindow(session)) platform::SendMessage(window, EMLM_CONNECT, PO_TYPE_LAN, 0);
  Log("=== Res => EMLConnect => Ok!");
  return 0;
}

extern "C" uint16_t EMLDisconnect(uint16_t session) {
  Log("==> EMLDisconnect( )");
  if (!SessionExists(session)) {
    Log("    Недействительный handle почтовой сессии");
    Log("==> Res => EMLDisconnect => Error");
    return 1;
  }
  if (SessionConnectionType(session) == 0) {
    Log("    Нет подключения к почтовому узлу");
    Log("==> Res => EMLDisconnect => Error");
    return 1;
  }
  if (CountConnectedSessions() <= 1) {
    ulmex::Mail_Exit();
    SetPostOfficeConnectionFlag(0);
  }
  SetSessionConnectionType(session, 0);
  Log("==> Res => EMLDisconnect => Ok");
  return 0;
}

extern "C" uint16_t EMLWhoAmI(char* buffer, uint16_t size) {
  ADDDEBFSTR("==> EMLWhoAmI( Buff, %u )", size);
  // Nothing fits a buffer of size 0 (not even the terminating zero).
  if (!buffer || size == 0) return 0;
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const std::string name = settings.user_name + "." + settings.host;
  const size_t n = std::min<size_t>(name.size(), size - 1u);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  ADDDEBFSTR("=== Res => EMLWhoAmI => Buff = %s", buffer);
  return 0;
}

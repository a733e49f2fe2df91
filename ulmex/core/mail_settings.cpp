// Reading of section [QZWMail]: the user's identity and the directories, then is99.cnf and
// the user's record in freg.dbf. Every problem is shown in its own message and the reading
// goes on, so one start tells the user everything that is missing; a missing key is written
// back (with a placeholder) so the user finds it in the file.
#include "ulmex/core/mail_settings.h"

#include <string>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "ulmex/core/configuration.h"
#include "ulmex/core/configuration_messages.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/mail_config.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/user_registry.h"
#include "ulmex/diag/message_box.h"
#include "ulmex/ulmex.h"

namespace ulmex {
namespace {

// Function-local: the library entry may reset it before dynamic initialisation has run.
MailSettings& Settings() {
  static MailSettings settings;
  return settings;
}

constexpr const char* kSection = "QZWMail";
constexpr uint16_t kStopOk = 0x2010;  // task-modal, stop icon, "Ok"

std::string ReadKey(const char* key) {
  char value[256];
  platform::GetPrivateProfileString(kSection, key, "", value, sizeof value, MailIniPath());
  return value;
}

void WriteKey(const char* key, const char* value) {
  platform::WritePrivateProfileString(kSection, key, value, MailIniPath());
}

// Trailing blanks, tabs and line feeds off, Latin letters in capitals, cut to the width.
std::string Identity(std::string value, size_t width) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\n')) value.pop_back();
  for (char& c : value)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (value.size() > width) value.resize(width);
  return value;
}

platform::HCURSOR ShowHourglass() {
  using namespace platform;  // the cursor names are written for the platform's own scope
  return SetCursor(LoadCursor(0, IDC_WAIT));
}

}  // namespace

const MailSettings& TheMailSettings() { return Settings(); }
MailSettings& MutableMailSettings() { return Settings(); }
void ResetMailSettings() {
  Settings() = MailSettings{};
  ResetMailIniPath();
}

}  // namespace ulmex

void ShowConfigurationMessage(int text_id) { ShowStringMessage(ulmex::kStopOk, kMsgConfigurationCaption, text_id); }

int16_t ReadMailSettings() {
  using namespace ulmex;
  // Values of an earlier, failed attempt are replaced (the archiver settings stay).
  MailSettings& settings = Settings();
  const ArcSettings arc = settings.arc;
  Settings() = MailSettings{};
  settings.arc = arc;
  bool failed = false;

  const std::string local = ReadKey("LocalMailDir");
  if (local.empty()) {
    ShowConfigurationMessage(kMsgLocalMailDirMissing);
    WriteKey("LocalMailDir", " ");
    failed = true;
  } else {
    settings.local_mail_dir = local;
    settings.local_file_dir = JoinPath(local, "MAILFIL");
    MakePath(local.c_str());
    MakePath(settings.local_file_dir->c_str());
    MakePath(JoinPath(local, "WORK").c_str());
    MakePath(JoinPath(local, "TMP").c_str());
  }

  struct IdentityKey {
    const char* key;
    int message;
    const char* placeholder;
    size_t width;
    std::string* target;
  } identities[] = {
      {"Name", kMsgNameMissing, " ", kUserNameMax, &settings.user_name},
      {"Host", kMsgHostMissing, "", kHostMax, &settings.host},
      {"PName", kMsgPasswordMissing, " ", kPasswordMax, &settings.password},
  };
  for (const auto& id : identities) {
    const std::string value = ReadKey(id.key);
    if (value.empty()) {
      ShowConfigurationMessage(id.message);
      WriteKey(id.key, id.placeholder);
      failed = true;
    }
    *id.target = ulmex::Identity(value, id.width);
  }

  bool cnf_unreadable = false;
  const std::string cnf = ReadKey("IsCnfDir");
  if (cnf.empty()) {
    // Not an error here: the log-on refuses to work without it.
    WriteKey("IsCnfDir", " ");
  } else {
    settings.cnf_dir = cnf;
    MailConfig read(JoinPath(cnf, "is99.cnf").c_str());
    switch (MailConfigStatus()) {
      case kMailConfigValid: {
        const Is99Config& po = ThePostOfficeConfig();
        settings.post_office_dir = po.mail_dir;
        settings.post_office_file_dir = JoinPath(po.mail_dir, "MAILFIL");
        settings.host = po.node_id;
        WriteKey("Host", po.node_id.c_str());
        break;
      }
      case kMailConfigIncomplete:
        ShowConfigurationMessage(kMsgIs99Damaged);
        failed = true;
        break;
      default:
        ShowConfigurationMessage(kMsgIs99NotFound);
        failed = true;
        cnf_unreadable = true;
        break;
    }
  }

  // The registry lies beside is99.cnf: when that could not be opened (the post office's
  // directory is gone or unmounted), a look-up would only add a wrong "name or password".
  if (settings.cnf_dir && !cnf_unreadable) {
    platform::HCURSOR previous = ShowHourglass();
    DbfRecord record;
    const bool known = FindUser(JoinPath(*settings.cnf_dir, "freg.dbf").c_str(), settings.user_name.c_str(),
                                settings.password.c_str(), record);
    platform::SetCursor(previous);
    if (!known) {
      ShowConfigurationMessage(kMsgUnknownUser);
      failed = true;
    }
  }

  if (failed) {
    ADDDEBSTR(platform::cp1251_literal("Проблемы..."));
    return 0;
  }
  return 1;
}

#include "ulmex/envelopes/receive_refusals.h"

#include <string>

#include "common/cyrillic.h"
#include "platform/codepage.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/diag/message_box.h"

namespace envelopes {
namespace {

std::string Win(const char* utf8) { return platform::cp1251_literal(utf8); }

}  // namespace

void RefuseReceive(ReceiveRefusal reason, const std::string& file_name) {
  std::string name(file_name.substr(0, 127));
  DosToWin(name.c_str(), name.data());
  std::string text;
  switch (reason) {
    case ReceiveRefusal::kUnsafeName:
      text = Win("Недопустимое имя файла в конверте: ") + name;
      break;
    case ReceiveRefusal::kDamagedArchive:
      text = Win("Файл ") + name + Win(" конверта повреждён и не распаковывается");
      break;
    case ReceiveRefusal::kUnpacksTooLarge:
      text = Win("Файл ") + name + Win(" конверта распаковывается более чем в ") +
             std::to_string(ulmex::TheMailSettings().arc.unpack_ratio) + Win(" раз больше конверта (ARCRATIO)");
      break;
    case ReceiveRefusal::kStoredFileMissing:
      text = Win("Файл ") + name + Win(" конверта отсутствует на почтовом узле");
      break;
    case ReceiveRefusal::kTakenMeanwhile:
      text = Win("Конверт уже получен или удален другой программой");
      break;
  }
  ShowMessage(kExclamationOk, platform::cp1251_literal("Конверт не получен"), "%s", text.c_str());
}

}  // namespace envelopes

#include "ulmex/addressbook/the_dictionary.h"

#include <memory>
#include <string>

#include "common/cyrillic.h"
#include "platform/codepage.h"
#include "ulmex/addressbook/dictionary_file.h"
#include "ulmex/addressbook/dictionary_sharing.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/diag/debug_text.h"
#include "ulmex/diag/message_box.h"
#include "ulmex/ulmex.h"

namespace ulmex {

namespace {

constexpr uint16_t kSavedAsCopyText = 5025;  // the other program's changes stay, ours are in %s
constexpr uint16_t kDictionaryCaption = 5026;

// The dictionary with the files it is shared through. Created on the first load, which runs
// after the settings have been read: being constructed later, it is destroyed before them
// when the process ends, and it needs nothing of theirs by then.
struct DictionarySlot {
  std::unique_ptr<SharedDictionary> shared;

  TAdrDictionary* dictionary() const { return shared ? shared->dictionary() : nullptr; }

  bool Save(const char* base, bool tell) {
    if (!shared || !dictionary() || !base) return false;
    if (std::string(base) != kDictionaryBase) {
      // Another name than the library's: written as it is, ordered with the other savers.
      if (!shared->directory()) return false;
      DictionaryLock lock(JoinPath(*shared->directory(), base));
      return lock.held() && WriteDictionaryFiles(*dictionary(), *shared->directory(), base);
    }
    SharedDictionary::SaveOutcome outcome = shared->Save();
    switch (outcome.kind) {
      case SharedDictionary::SaveOutcome::kWritten:
        return true;
      case SharedDictionary::SaveOutcome::kMerged:
        Log("    Адресный справочник объединён с изменениями другой программы");
        return true;
      case SharedDictionary::SaveOutcome::kRefused:
        Log("    Адресный справочник не сохранён: " + outcome.detail + "; его копия: ", outcome.copy);
        if (tell) ShowStringMessage(kExclamationOk, kDictionaryCaption, kSavedAsCopyText, outcome.copy.c_str());
        return false;
      case SharedDictionary::SaveOutcome::kFailed:
        Log("    Адресный справочник не сохранён: " + outcome.detail);
        return false;
    }
    return false;
  }
  void End(bool tell) {
    if (dictionary() && dictionary()->modified) Save(kDictionaryBase, tell);
    shared.reset();
  }
  // At the end of the process nothing is shown any more.
  ~DictionarySlot() { End(false); }
};

DictionarySlot& Slot() {
  static DictionarySlot slot;
  return slot;
}

}  // namespace

TAdrDictionary* theDictionary() { return Slot().dictionary(); }

TAdrDictionary* RefreshDictionary() {
  DictionarySlot& slot = Slot();
  if (slot.shared && slot.shared->Refresh()) Log("    Адресный справочник перечитан: его изменила другая программа");
  return slot.dictionary();
}

void LoadDictionary(const char* path) {
  const MailSettings& settings = TheMailSettings();
  DictionarySlot& slot = Slot();
  const int32_t given = slot.dictionary() ? slot.dictionary()->HighWater() : 0;
  slot.shared = std::make_unique<SharedDictionary>(settings.local_mail_dir, kDictionaryBase, settings.host);
  slot.shared->Load(path);
  slot.dictionary()->RaiseHighWater(given);
  for (std::string file : slot.shared->sharedGatewayFiles()) {
    DosToWin(file.c_str(), file.data());
    Log("    Адресаты шлюзов с одним файлом отнесены к первому из них: ", file);
  }
}

bool SaveDictionary(const char* base) { return Slot().Save(base, true); }

int32_t NewRecordId() { return Slot().shared ? Slot().shared->NewId() : 0; }

void EndDictionary() { Slot().End(true); }

}  // namespace ulmex

#include "ulmex/addressbook/dictionary_startup.h"

#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/core/mail_settings.h"

void StartDictionary() {
  // Built once per load of the library; a later start keeps the one it has, with its changes.
  if (ulmex::theDictionary() || !ulmex::TheMailSettings().local_mail_dir) return;
  ulmex::LoadDictionary(nullptr);
}

#include "ulmex/addressbook/the_dictionary.h"

#include <memory>
#include <optional>
#include <string>

#include "ulmex/addressbook/dictionary_file.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"

namespace ulmex {

namespace {

// The dictionary with the directory it is saved into. Created on the first load, which runs
// after the settings have been read: being constructed later, it is destroyed before them
// when the process ends, and it needs nothing of theirs by then.
struct DictionarySlot {
  std::unique_ptr<TAdrDictionary> dictionary;
  std::optional<std::string> directory;

  bool Save(const char* base) {
    if (!dictionary || !directory || !base) return false;
    return WriteDictionaryFiles(*dictionary, *directory, base);
  }
  void End() {
    if (dictionary && dictionary->modified) Save(kDictionaryBase);
    dictionary.reset();
  }
  ~DictionarySlot() { End(); }
};

DictionarySlot& Slot() {
  static DictionarySlot slot;
  return slot;
}

}  // namespace

TAdrDictionary* theDictionary() { return Slot().dictionary.get(); }

void LoadDictionary(const char* path) {
  const MailSettings& settings = TheMailSettings();
  auto dictionary = std::make_unique<TAdrDictionary>();
  dictionary->SetOwnNode(settings.host);
  std::optional<std::string> directory = settings.local_mail_dir;
  std::string mainPath;
  if (path) {
    mainPath = path;
  } else if (directory) {
    mainPath = JoinPath(*directory, std::string(kDictionaryBase) + ".dic");
  }
  if (!mainPath.empty()) ReadDictionaryFiles(*dictionary, mainPath);
  else dictionary->CompleteTree();
  DictionarySlot& slot = Slot();
  slot.dictionary = std::move(dictionary);
  slot.directory = std::move(directory);
}

bool SaveDictionary(const char* base) { return Slot().Save(base); }

void EndDictionary() { Slot().End(); }

}  // namespace ulmex

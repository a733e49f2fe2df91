// One address dictionary for all programs of a workstation.
//
// Every program that loads the library builds its own dictionary from the files in the local
// mail directory (qzmail.dic and the gateway files "@NAME.dic" beside it) and writes it back
// when it saves. Without more, two programs editing addresses would lose each other's
// changes (the last save wins) and a program would go on showing what it read at its start.
// So:
//
// Lock. "qzmail.lck" beside the main file, opened with SH_DENYRW, orders the programs: a
// program holds it while it reads the files, while it checks and saves them, and while it
// hands out an id, never longer (and never across a message box). A program that finds it
// taken tries again every 50 ms, up to 10 s.
//
// Ids. The lock file holds the highest id any program of the workstation has handed out (4
// bytes, little-endian, then the same 4 bytes complemented; a file that does not check out
// holds no mark). NewId takes one above that mark, above every id the program's own
// dictionary holds or has given, and writes it back, all under the lock: no two programs
// give one id, and an id whose record was deleted is not given again. A reload or a merge
// keeps the program's own mark.
//
// Change detection. At every load and save the program notes the identity of the main file
// and of the gateway files it read or wrote: existence, device, inode, size, times of last
// write and change. A save replaces each file by renaming a new one into place, so another
// program's save always changes the main file's inode, and the main file is the last file
// a save puts in place. A use checks the main file alone (one stat, the content is not
// read); a save checks every file it noted.
//
// Reload. On each use (Refresh) a program whose files' identity changed reloads them, under
// the lock, unless it holds a change of its own: its dictionary differs from the one it
// loaded or saved last (compared as the files it would write, dictionary_image.h). Then it
// keeps its dictionary and its save merges.
//
// Save. Under the lock: when the files are as noted, the dictionary is written. Otherwise
// the files are read again (theirs) and merged with this program's dictionary (ours) against
// the one it loaded or saved last (base), record by record (dictionary_merge.h). A merge is
// written and the program goes on with it. A conflict writes nothing over the other program's
// files: this program's dictionary is saved whole into a new directory "qzmail.NNN" beside
// them (NNN from 001, the name reserved by creating the directory), the program goes on with
// the other's dictionary, and the caller tells the user where the copy is.
//
// Files are written as dictionary_file.h says: each under ".tmp", then the ".bak"
// generation, then renamed into place; the formats are unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_identity.h"
#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/dictionary_image.h"

namespace ulmex {

// Waiting for the lock of the dictionary files.
constexpr unsigned kDictionaryLockStepMs = 50;
constexpr unsigned kDictionaryLockWaitMs = 10000;

// The lock of one dictionary's files, held while the object lives.
class DictionaryLock {
 public:
  // Takes the lock file stem + ".lck", waiting while another program holds it.
  explicit DictionaryLock(const std::string& stem);
  ~DictionaryLock();
  DictionaryLock(const DictionaryLock&) = delete;
  DictionaryLock& operator=(const DictionaryLock&) = delete;

  bool held() const { return handle_ >= 0; }
  // The workstation's id high-water mark (0 in a new or damaged file).
  int32_t HighWater();
  void SetHighWater(int32_t mark);

 private:
  int handle_ = -1;
};

class SharedDictionary {
 public:
  // The files: base + ".dic" and the gateway files in the directory; without a directory
  // the dictionary is the program's own and cannot be saved.
  SharedDictionary(std::optional<std::string> directory, std::string base, std::string ownNode);

  // Builds the dictionary from the files, or from the main file at mainPath in their place
  // (its changes are still checked against the files it will be saved to). Any dictionary
  // before it is destroyed unsaved; its high-water mark stays.
  void Load(const char* mainPath = nullptr);

  TAdrDictionary* dictionary() const { return dictionary_.get(); }
  const std::optional<std::string>& directory() const { return directory_; }
  // The gateway files the last load found named by more than one gateway.
  const std::vector<std::string>& sharedGatewayFiles() const { return shared_; }

  // Reloads when the files changed since this program loaded or saved them and it holds no
  // change of its own. True when it reloaded (records and nodes taken before are gone).
  bool Refresh();
  // True when the dictionary differs from the files as this program loaded or saved them.
  bool HoldsOwnChanges();

  struct SaveOutcome {
    enum Kind {
      kWritten,  // nobody else saved meanwhile; written as it is
      kMerged,   // merged with another program's save and written (the dictionary is new)
      kRefused,  // conflict: the other's files stay, ours went to `copy`; the dictionary is
                 // now the other program's
      kFailed,   // nothing saved: no directory, the lock not taken, or a file not written
    } kind;
    std::string copy;    // kRefused: the directory that holds this program's dictionary
    std::string detail;  // what happened, for the debug log (UTF-8)
  };
  SaveOutcome Save();

  // The id for a new record of the dictionary, ordered with the other programs (see above);
  // without the lock, the dictionary's own NewId. 0 when the ids are used up.
  int32_t NewId();

 private:
  using Stamp = std::vector<std::pair<std::string, platform::DosFileIdentity>>;

  std::string MainPath() const;
  std::string Stem() const;
  // The identity of the main file and of the gateway files of the image.
  Stamp StampOf(const DictionaryImage& image) const;
  Stamp Restamp(const Stamp& stamp) const;
  std::unique_ptr<TAdrDictionary> NewDictionary() const;
  // Reads the files (the lock held, when there is one) into a new dictionary.
  std::unique_ptr<TAdrDictionary> ReadFiles(const std::string& mainPath, std::vector<std::string>* shared) const;
  // The dictionary goes on as the one just read or written, whose files are noted.
  void Adopt(std::unique_ptr<TAdrDictionary> dictionary, int32_t lockMark);
  std::optional<std::string> WriteCopy(TAdrDictionary& dictionary) const;

  std::optional<std::string> directory_;
  std::string base_;
  std::string ownNode_;
  std::unique_ptr<TAdrDictionary> dictionary_;
  DictionaryImage loaded_;  // the dictionary as loaded or saved last
  Stamp stamp_;             // the files as they were then
  std::vector<std::string> shared_;
};

}  // namespace ulmex

// The note `ulmex receive` keeps while it moves a received letter's files to their own
// names. Once the client has told the library that it took the files, the letter has left
// the box and the local box: the files delivered as M??????.FIL are its only copy. A receive
// killed before it placed them leaves this note, and the next receive of the workstation
// places them, prints the letter, and deletes the note.
//
// The note is C:\QZWMAIL\CUT?????.RCV (drive C of the workstation), made exclusively and
// held open denied to everybody else while the receive lives: a note that can be opened so
// belongs to a dead process. Lines: "into DIR", "line TEXT", "json OBJECT", one
// "file TEXT-FLAG NAME-HEX DELIVERED" per file (paths of the host), and "ready" when
// complete (a note without it was cut off before the client answered, and the library
// still has the letter). A file whose delivered copy is gone reached its name before the cut.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/cli/received_letter.h"

namespace cli {

struct NotedReceive {
  std::string into;  // DOS path of the receive directory
  std::string line;  // the envelope's line, as printed
  nlohmann::json json;
  std::vector<ReceivedFile> files;
};

class ReceiveNote {
 public:
  ReceiveNote() = default;
  ~ReceiveNote();  // a note not finished stays, closed, for the next receive
  ReceiveNote(const ReceiveNote&) = delete;
  ReceiveNote& operator=(const ReceiveNote&) = delete;

  // Makes the note, complete with "ready"; false when it cannot be written.
  bool Write(const NotedReceive& receive);
  // Deletes the note: every file is where it stays.
  void Finish();

 private:
  std::string path_;
  int handle_ = -1;
};

// Calls finish for each note a dead receive left; the note is deleted afterwards unless
// finish returns false. Notes without "ready" are deleted unseen.
void ForEachCutReceive(const std::function<bool(NotedReceive&)>& finish);

}  // namespace cli

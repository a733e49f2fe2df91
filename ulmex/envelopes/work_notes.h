// Notes that a piece of work keeps in the local mail directory while it changes files that
// must stay consistent with each other, so that the next program of the workstation can
// finish or undo the work when its process was killed halfway.
//
// A note is a file named by a pattern ("R??????.RCV"), made exclusively before the first
// step and held open, denied to everybody else, for as long as the work goes on; it gets one
// line per step as the step happens, and is deleted when the work is over. A note that
// anybody can open that way was left by a process that died.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace envelopes {

class WorkNote {
 public:
  explicit WorkNote(const char* pattern) : pattern_(pattern) {}
  // A note that was not finished stays, closed, for the next program.
  ~WorkNote();
  WorkNote(const WorkNote&) = delete;
  WorkNote& operator=(const WorkNote&) = delete;

  // Makes the note; false when it cannot be made (no local mail directory, or one that
  // cannot be written).
  bool Begin();
  bool active() const { return handle_ >= 0; }
  // Appends a line "key value"; false when it could not be written.
  bool Note(std::string_view key, std::string_view value = {});
  // "done"; the note is closed and deleted.
  void Finish();
  // Closed as it stands, for the next program to finish.
  void Leave();

 private:
  const char* pattern_;
  std::string path_;
  int handle_ = -1;
};

// The lines a program left in an abandoned note, and a way to add to them while the note is
// being finished.
struct AbandonedNote {
  std::string_view text;
  std::function<bool(std::string_view key, std::string_view value)> note;
};

// Calls finish for every note of the pattern in the local mail directory that no living
// process holds, while this process holds it; a note for which finish returns true (or that
// says "done") is deleted, any other stays for later.
void ForEachAbandonedNote(const char* pattern, const std::function<bool(const AbandonedNote&)>& finish);

// The lines of a note's text, each split into key and value; a line cut off while it was
// written (no line feed) is left out.
void ForEachNoteLine(std::string_view text, const std::function<void(std::string_view, std::string_view)>& line);

}  // namespace envelopes

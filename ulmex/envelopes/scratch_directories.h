// Scratch directories that a piece of work makes for itself inside a shared directory (the
// archiver's working place in the receive directory, a file renamed for packing in the
// local file directory), and the removal of those whose process died.
//
// The process that made a scratch directory holds an owner file in it open, denied to
// everybody else, for as long as it works there. A scratch directory whose owner file
// anybody can open, or one older than a minute that has none (its process died before it
// made one), is removed by the next piece of work of the same kind in that directory.
#pragma once

#include <string>

namespace envelopes {

struct ScratchKind {
  const char* pattern;     // of the directory names, as UniqueDirectory takes it
  const char* owner_file;  // the name of the owner file inside
};

inline constexpr ScratchKind kReceivingScratch{"U??????.TMP", "receiving.owner"};
inline constexpr ScratchKind kPackingScratch{"P??????.TMP", "packing.owner"};

// One scratch directory, made when it is first asked for and removed with everything in it
// at the end.
class ScratchDirectory {
 public:
  ScratchDirectory(std::string parent, const ScratchKind& kind) : parent_(std::move(parent)), kind_(kind) {}
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Null when no scratch directory could be made.
  const std::string* Directory();

 private:
  std::string parent_;
  ScratchKind kind_;
  std::string dir_;
  int owner_ = -1;
};

// Removes the scratch directories of the kind in `parent` that no living process owns.
void RemoveAbandonedScratch(const std::string& parent, const ScratchKind& kind);

}  // namespace envelopes

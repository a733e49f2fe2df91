// Putting the files of a received envelope into the session's receive directory: each file
// gets a new name M??????.FIL there, a packed one unpacked by the archiver first. Either
// every file of the envelope arrives, or none does.
//
// Every file is made in a scratch directory U??????.TMP of its own inside the receive
// directory (the archiver writes the file under its own name, overwriting what has that
// name), and renamed from there to its M??????.FIL name
// (scratch_directories.h); one whose process died is removed by the next delivery into that
// directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ulmex/envelope.h"

namespace envelopes {

// Told of each file put into the receive directory: "delivering" with "NAME|SOURCE" before
// the rename of SOURCE that may put it there under NAME (a cut receive that finds SOURCE gone
// and NAME there knows the file as its own), and "delivered" with its path once it is there.
using DeliveredFileNotice = std::function<void(std::string_view key, const std::string& value)>;

// Files put into the receive directory, deleted again unless they are handed on (Release)
// or the client took them (Keep): at the latest when this object is destroyed.
class DeliveredFiles {
 public:
  DeliveredFiles() = default;
  explicit DeliveredFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  ~DeliveredFiles() { Delete(); }
  DeliveredFiles(const DeliveredFiles&) = delete;
  DeliveredFiles& operator=(const DeliveredFiles&) = delete;

  void Add(std::string path) { paths_.push_back(std::move(path)); }
  // Holds these files instead of the ones held so far, which are deleted.
  void Hold(std::vector<std::string> paths) {
    Delete();
    paths_ = std::move(paths);
  }
  const std::vector<std::string>& paths() const { return paths_; }
  // Deletes the files now.
  void Delete();
  // The files stay where they are.
  void Keep() { paths_.clear(); }
  // The paths, for an owner that deletes them itself.
  std::vector<std::string> Release() { return std::exchange(paths_, {}); }

 private:
  std::vector<std::string> paths_;
};

// The full path of each file item's delivered file, in item order; nothing when some file
// could not be delivered (a refused name, a missing stored file, an archive without the
// file, a receive directory that is missing or cannot be written), and then every file
// this call put there is removed again. The items' stored files are names in the local file
// directory.
std::optional<std::vector<std::string>> DeliverFiles(const EMENVELOPE& envelope, const char* receive_dir,
                                                     const DeliveredFileNotice& notice);
// The same with the stored files taken from `stored_dir` (the post office's file directory
// for a look at a letter that is not received).
std::optional<std::vector<std::string>> DeliverFilesFrom(const EMENVELOPE& envelope, const std::string& stored_dir,
                                                         const char* receive_dir, const DeliveredFileNotice& notice);

}  // namespace envelopes

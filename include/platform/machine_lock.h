/* Locks that order the programs of one machine (one machine root, ULMEX_ROOT).
 *
 * A machine lock is the file <machine root>/locks/<name>. Byte 0 of it is the door: a
 * program holds it exclusively around a decision that concerns every program of the machine
 * (enter() waits for it). Byte 1 is the membership: every program that takes part holds it
 * shared (join()); others_joined() tells whether a program other than this one does. The
 * file's content is a short record that the programs read and replace under the door.
 *
 * The locks are open-file-description locks: they belong to this object's own open of the
 * file and vanish with it, so a program that ends, crashes or is killed leaves no lock
 * behind. One object per lock name in a process (two objects of one process would exclude
 * each other as two programs do). */
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class PLATFORM_EXPORT MachineLock {
 public:
  /* Opens (creating it and the locks directory when missing) the lock of that name; the
   * name is one file name (letters, digits, '-', '_', '.'). Null, with a DOS error in
   * dos_errno(), when the machine root cannot hold it. */
  static std::unique_ptr<MachineLock> open(std::string_view name);
  ~MachineLock();
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

  /* Takes the door, waiting while another program holds it. False when the file system
   * offers no lock. */
  bool enter();
  void leave();
  /* Holds the membership byte shared until quit() (or the end of the object). */
  bool join();
  void quit();
  /* True while a program other than this one holds the membership. */
  bool others_joined() const;
  /* The record ("" when none was written); set_record replaces it. */
  std::string record() const;
  bool set_record(std::string_view text);

 private:
  explicit MachineLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
#endif

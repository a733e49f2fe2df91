// Whether the share locks work where a file lives. Share modes between hosts hold only when
// the file system hands byte-range locks to its server; a mount that keeps them on this host
// would let two hosts write one file unseen, so files on it are refused, not shared
// unprotected. The refusal is written to stderr once per directory, naming the cause.
#include "lock_support.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/dos_errors.h"

namespace platform::dos {
namespace {

bool has_option(const std::string& options, const std::string& name) {
  std::istringstream in(options);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item == name || item.rfind(name + "=", 0) == 0) return true;
  }
  return false;
}

std::string local_lock_reason(const std::string& type, const std::string& options) {
  if (type == "nfs" || type == "nfs4") {
    if (has_option(options, "nolock")) return "an NFS mount with \"nolock\" keeps its locks on this host";
    std::istringstream in(options);
    std::string item;
    while (std::getline(in, item, ',')) {
      if (item == "local_lock=all" || item == "local_lock=posix")
        return "an NFS mount with \"" + item + "\" keeps its locks on this host";
    }
  }
  if ((type == "cifs" || type == "smb3") && has_option(options, "nobrl"))
    return "a CIFS mount with \"nobrl\" keeps its locks on this host";
  return "";
}

// Mount table line: id parent major:minor root mountpoint options [optional...] - type source superoptions
std::string reason_from_mount_table(dev_t dev) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  const std::string wanted = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, devno, root, point, options, word;
    fields >> id >> parent >> devno >> root >> point >> options;
    if (devno != wanted) continue;
    while (fields >> word && word != "-") {
    }
    std::string type, source, super_options;
    fields >> type >> source >> super_options;
    std::string reason = local_lock_reason(type, options + "," + super_options);
    if (!reason.empty()) return reason + " (" + point + ")";
  }
  return "";
}

}  // namespace

std::string local_only_locks(dev_t dev) {
  static std::mutex mutex;
  static std::map<dev_t, std::string>* known = new std::map<dev_t, std::string>;
  std::lock_guard<std::mutex> guard(mutex);
  auto it = known->find(dev);
  if (it == known->end()) it = known->emplace(dev, reason_from_mount_table(dev)).first;
  return it->second;
}

int refuse_without_locks(const std::string& host_path, const std::string& cause) {
  static std::mutex mutex;
  static std::set<std::string>* told = new std::set<std::string>;
  std::string directory = host_path.substr(0, host_path.find_last_of('/') + 1);
  if (directory.empty()) directory = ".";
  std::lock_guard<std::mutex> guard(mutex);
  if (told->insert(directory).second) {
    std::fprintf(stderr,
                 "platform: file locks do not work in %s: %s; files there are not opened, since other programs "
                 "could not see their share modes\n",
                 directory.c_str(), cause.c_str());
  }
  return DOS_EDEADLOCK;
}

}  // namespace platform::dos

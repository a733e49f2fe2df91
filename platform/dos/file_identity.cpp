// Identities of open files (file_identity.h).
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace platform {

bool handle_identity(int handle, FileIdentity* identity) {
  struct stat st;
  if (!identity || ::fstat(handle, &st) != 0) return false;
  *identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

}  // namespace platform

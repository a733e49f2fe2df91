#include "tools/po/drive_mapping.h"

#include <system_error>

#include "platform/dos_paths.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/server_directories.h"

namespace po {
namespace {

constexpr int kWholeHostDrive = 'Z' - 'A';

std::string Canonical(const std::filesystem::path& dir) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(dir, error);
  if (error) throw ToolError("no such directory: " + dir.string());
  return canonical.string();
}

}  // namespace

std::string DriveRoot(char letter) {
  auto root = platform::drive_root(letter - 'A');
  return root ? *root : std::string();
}

void MapDrive(char letter, const std::filesystem::path& host_dir) {
  if (!platform::map_drive(letter - 'A', host_dir.string()))
    throw ToolError("cannot write the drive map " + platform::machine_root() + "/drives.ini");
}

std::string DosPathOf(const std::filesystem::path& host_dir) {
  if (IsServerUrl(host_dir.string())) return ServerDosPathOf(NormalizedServerUrl(host_dir.string()));
  const std::string host = Canonical(host_dir);
  auto dos = platform::host_to_dos(host);
  if (dos && !(dos->size() >= 2 && dos->at(0) == 'Z' && dos->at(1) == ':')) return *dos;
  // The drive is the directory itself ("F:", and "F:\MAIL" below it): a drive that held its
  // parent would also reach the directories beside it.
  for (char letter = 'F'; letter < 'Z'; ++letter) {
    if (platform::drive_root(letter - 'A')) continue;
    MapDrive(letter, host);
    dos = platform::host_to_dos(host);
    if (!dos || dos->at(0) == 'A' + kWholeHostDrive) break;
    if (dos->size() == 3) dos->pop_back();  // "F:\" -> "F:", the form names are joined to
    return *dos;
  }
  throw ToolError("no free drive letter for " + host);
}

}  // namespace po

// The archiver module: two exports, bound by ordinal, each taking a PKZIP-style command
// line (include/unizip/unizip.h). No exception leaves the module; every failure is a result.
#include <new>
#include <type_traits>

#include "command_line.h"
#include "pack.h"
#include "platform/module.h"
#include "unizip/unizip.h"
#include "unpack.h"

namespace {

using platform::LPCSTR;
using platform::WORD;

// "pkzip -S -j ARCHIVE FILE"; the first argument is not used (callers pass 0).
WORD PackByCommand(WORD, LPCSTR command_line) {
  if (!command_line) return UNIZIP_E_COMMAND;
  try {
    auto command = unizip::parse_pack_command(command_line);
    return static_cast<WORD>(command ? unizip::pack(*command) : UNIZIP_E_COMMAND);
  } catch (const std::bad_alloc&) {
    return UNIZIP_E_WRITE;
  }
}

// "pkunzip -o ARCHIVE DESTDIR FILE"; the first argument is not used (callers pass 0).
WORD UnpackByCommand(WORD, LPCSTR command_line) {
  if (!command_line) return UNIZIP_E_COMMAND;
  try {
    auto command = unizip::parse_unpack_command(command_line);
    return static_cast<WORD>(command ? unizip::unpack(*command) : UNIZIP_E_COMMAND);
  } catch (const std::bad_alloc&) {
    return UNIZIP_E_WRITE;
  }
}

static_assert(std::is_same_v<decltype(&PackByCommand), UNIZIPPROC>);
static_assert(std::is_same_v<decltype(&UnpackByCommand), UNIZIPPROC>);

const platform::ModuleExport kExports[] = {
    {"PKUNZIP", UNIZIP_ORDINAL_UNPACK, platform::export_address(UnpackByCommand)},
    {"PKZIP", UNIZIP_ORDINAL_PACK, platform::export_address(PackByCommand)},
};
const platform::ModuleDefinition kModule = {"UNIZIP", kExports, 2, nullptr, nullptr, nullptr};

}  // namespace

PLATFORM_MODULE(kModule)

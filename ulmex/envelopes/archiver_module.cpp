/*
 * Loads the unizip module on first use and calls its functions by ordinal; CommandWord quotes
 * paths for the command lines passed to them. Run tries the load at most once per object, since a
 * failure is remembered in load_failed_. The destructor frees the module only when it was loaded.
 */
#include "ulmex/envelopes/archiver_module.h"

#include <cstdint>

#include "platform/module.h"

namespace envelopes {
namespace {

using ArchiverProc = platform::WORD (*)(platform::WORD, platform::LPCSTR);
// LoadLibrary results below this are error numbers.
constexpr uintptr_t kFirstInstance = 32;

}  // namespace

std::string CommandWord(std::string_view path) {
  if (path.find_first_of(" \t") == std::string_view::npos) return std::string(path);
  return "\"" + std::string(path) + "\"";
}

ArchiverModule::~ArchiverModule() {
  if (module_ != 0) platform::FreeLibrary(module_);
}

uint16_t ArchiverModule::Run(uint16_t ordinal, const char* command) {
  if (module_ == 0 && !load_failed_) {
    const platform::HINSTANCE loaded = platform::LoadLibrary("unizip");
    if (static_cast<uintptr_t>(loaded) >= kFirstInstance)
      module_ = loaded;
    else
      load_failed_ = true;
  }
  if (module_ == 0) return kArchiverMissing;
  const platform::FARPROC proc =
      platform::GetProcAddress(module_, reinterpret_cast<platform::LPCSTR>(static_cast<uintptr_t>(ordinal)));
  if (proc == nullptr) return kArchiverMissing;
  return reinterpret_cast<ArchiverProc>(reinterpret_cast<void (*)()>(proc))(0, command);
}

}  // namespace envelopes

// GetOpenFileName: reads the platform's OPENFILENAME (filter pairs separated by zero bytes,
// initial directory and file), asks the installed handler, else the presenter (the Qt file
// dialog), else cancels (headless), and writes the chosen DOS path back the platform's way:
// full path, offsets of the name and the extension, the name alone into lpstrFileTitle. A
// path that does not fit the caller's buffer is an error, never cut short.
#include <sys/stat.h>

#include <cstring>

#include "platform/dos_paths.h"
#include "shell/shell_backend.h"

namespace platform::shell {
namespace {

thread_local DWORD t_last_error = 0;

// "desc\0pattern\0desc\0pattern\0\0" into pairs; a description without a pattern ends it.
std::vector<std::pair<std::string, std::string>> filter_pairs(LPCSTR filter) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!filter) return out;
  const char* p = filter;
  while (*p) {
    std::string desc = p;
    p += desc.size() + 1;
    if (!*p) break;
    std::string pattern = p;
    p += pattern.size() + 1;
    out.emplace_back(std::move(desc), std::move(pattern));
  }
  return out;
}

bool existing(const std::string& dos_path, bool directory) {
  std::string host;
  if (dos_to_host(dos_path, host) != 0) return false;
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && (directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

size_t name_offset(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? 0 : cut + 1;
}

BOOL fail(DWORD error) {
  t_last_error = error;
  return FALSE;
}

}  // namespace
}  // namespace platform::shell

using namespace platform;
using namespace platform::shell;

extern "C" {

DWORD CommDlgExtendedError(void) { return t_last_error; }

BOOL GetOpenFileName(OPENFILENAME* ofn) {
  t_last_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) return fail(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return fail(CDERR_INITIALIZATION);

  OpenFileRequest req;
  req.owner = ofn->hwndOwner;
  req.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
  req.filters = filter_pairs(ofn->lpstrFilter);
  req.filter_index = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
  if (req.filter_index >= static_cast<int>(req.filters.size())) req.filter_index = 0;
  req.initial_directory = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
  req.initial_file.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  req.flags = ofn->Flags;

  std::optional<std::string> chosen;
  if (auto handler = current_open_file_handler()) chosen = (*handler)(req);
  else if (Presenter* p = presenter()) chosen = p->open_file(req);

  Call call{Call::Kind::OpenFile, req, chosen.value_or(std::string()), {}, 0, 0, {}, chosen.has_value()};
  record(call);
  if (!chosen) return FALSE;  // cancelled: CommDlgExtendedError stays 0

  const std::string& path = *chosen;
  if (path.empty()) return fail(FNERR_INVALIDFILENAME);
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !existing(path, false)) return fail(FNERR_INVALIDFILENAME);
  if (ofn->Flags & OFN_PATHMUSTEXIST) {
    const size_t cut = name_offset(path);
    const std::string dir = cut > 1 ? path.substr(0, cut - 1) : path.substr(0, cut);
    if (!dir.empty() && dir.back() != ':' && !existing(dir, true)) return fail(FNERR_INVALIDFILENAME);
  }
  if (path.size() + 1 > ofn->nMaxFile) {
    // The platform tells the size needed in the first two bytes of the buffer.
    if (ofn->nMaxFile >= 2) {
      const WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    return fail(FNERR_BUFFERTOOSMALL);
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  const size_t name = name_offset(path);
  const size_t dot = path.find_last_of('.');
  ofn->nFileOffset = static_cast<WORD>(name);
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name ? dot + 1 : 0);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::string title = path.substr(name);
    const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  return TRUE;
}

}  // extern "C"

// libsmbclient is loaded when the first SMB drive is used, not with the platform layer:
// most programs never reach a file server, and linking it would load the whole Samba stack
// (over a hundred libraries, with their thread-local storage) into every program at start.
//
// The functions below stand in for the ones of libsmbclient.h that the layer calls; each
// passes the call on to the library, found once with dlopen/dlsym. They are hidden (see
// smb_session.h), so they never stand in for a libsmbclient another part of a program uses.
// When the library cannot be loaded, smbc_new_context fails (ENOSYS) and so does every call
// on an SMB drive; nothing else is reached before a context exists.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "smb_session.h"

namespace {

void* Library() {
  static void* handle = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    handle = ::dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::fprintf(stderr, "platform: SMB drives cannot be used: %s\n", ::dlerror());
  });
  return handle;
}

// The library's own function of this name and type; null when the library is missing.
template <typename F>
F Real(const char* name) {
  void* library = Library();
  return library ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
}

}  // namespace

#define ULMEX_SMBC_REAL(name) Real<decltype(&name)>(#name)

SMBCCTX* smbc_new_context(void) {
  static const auto real = ULMEX_SMBC_REAL(smbc_new_context);
  if (!real) {
    errno = ENOSYS;
    return nullptr;
  }
  return real();
}
SMBCCTX* smbc_init_context(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_init_context)(c); }
int smbc_free_context(SMBCCTX* c, int shutdown_ctx) { return ULMEX_SMBC_REAL(smbc_free_context)(c, shutdown_ctx); }
void smbc_setOptionDebugToStderr(SMBCCTX* c, smbc_bool b) { ULMEX_SMBC_REAL(smbc_setOptionDebugToStderr)(c, b); }
void smbc_setDebug(SMBCCTX* c, int debug) { ULMEX_SMBC_REAL(smbc_setDebug)(c, debug); }
void smbc_setFunctionAuthDataWithContext(SMBCCTX* c, smbc_get_auth_data_with_context_fn fn) {
  ULMEX_SMBC_REAL(smbc_setFunctionAuthDataWithContext)(c, fn);
}
void smbc_setTimeout(SMBCCTX* c, int timeout) { ULMEX_SMBC_REAL(smbc_setTimeout)(c, timeout); }
smbc_bool smbc_setOptionProtocols(SMBCCTX* c, const char* min_proto, const char* max_proto) {
  return ULMEX_SMBC_REAL(smbc_setOptionProtocols)(c, min_proto, max_proto);
}
void smbc_setOptionUseKerberos(SMBCCTX* c, smbc_bool b) { ULMEX_SMBC_REAL(smbc_setOptionUseKerberos)(c, b); }
void smbc_setOptionFallbackAfterKerberos(SMBCCTX* c, smbc_bool b) {
  ULMEX_SMBC_REAL(smbc_setOptionFallbackAfterKerberos)(c, b);
}
void smbc_setOptionUseCCache(SMBCCTX* c, smbc_bool b) { ULMEX_SMBC_REAL(smbc_setOptionUseCCache)(c, b); }
void smbc_setOptionOpenShareMode(SMBCCTX* c, smbc_share_mode share_mode) {
  ULMEX_SMBC_REAL(smbc_setOptionOpenShareMode)(c, share_mode);
}
smbc_open_fn smbc_getFunctionOpen(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionOpen)(c); }
smbc_read_fn smbc_getFunctionRead(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionRead)(c); }
smbc_write_fn smbc_getFunctionWrite(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionWrite)(c); }
smbc_close_fn smbc_getFunctionClose(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionClose)(c); }
smbc_lseek_fn smbc_getFunctionLseek(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionLseek)(c); }
smbc_stat_fn smbc_getFunctionStat(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionStat)(c); }
smbc_fstat_fn smbc_getFunctionFstat(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionFstat)(c); }
smbc_ftruncate_fn smbc_getFunctionFtruncate(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionFtruncate)(c); }
smbc_unlink_fn smbc_getFunctionUnlink(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionUnlink)(c); }
smbc_rename_fn smbc_getFunctionRename(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionRename)(c); }
smbc_mkdir_fn smbc_getFunctionMkdir(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionMkdir)(c); }
smbc_rmdir_fn smbc_getFunctionRmdir(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionRmdir)(c); }
smbc_opendir_fn smbc_getFunctionOpendir(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionOpendir)(c); }
smbc_closedir_fn smbc_getFunctionClosedir(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionClosedir)(c); }
smbc_utimes_fn smbc_getFunctionUtimes(SMBCCTX* c) { return ULMEX_SMBC_REAL(smbc_getFunctionUtimes)(c); }
smbc_readdirplus2_fn smbc_getFunctionReaddirPlus2(SMBCCTX* c) {
  return ULMEX_SMBC_REAL(smbc_getFunctionReaddirPlus2)(c);
}

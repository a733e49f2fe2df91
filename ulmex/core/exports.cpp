// The library as a module: its export table (names as clients bind them, with their
// ordinals), its resources and its entry and exit procedures. Every export of the library
// has one row here.
#include "platform/module.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/resources/ulmex_resources.h"
#include "ulmex/envelope_files.h"
#include "ulmex/mail_names.h"
#include "ulmex/ulmex.h"

using platform::FARPROC;
using platform::ModuleDefinition;
using platform::ModuleExport;

namespace {

// Through void (*)(void), the generic function pointer: callers cast back to the real type.
template <typename F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

const ModuleExport kExports[] = {
    {"WEP", 1, Export(WEP)},
    // Sessions
    {"EMLGETCONNECTIONTYPE", 20, Export(EMLGetConnectionType)},
    {"EMLGETTASKCONNECTIONTYPE", 21, Export(EMLGETTASKCONNECTIONTYPE)},
    {"EMLGLOBALSTART", 34, Export(EMLGlobalStart)},
    {"EMLGLOBALSTOP", 35, Export(EMLGlobalStop)},
    // Connection
    {"EMLCONNECT", 19, Export(EMLConnect)},
    {"EMLDISCONNECT", 22, Export(EMLDisconnect)},
    {"EMLWHOAMI", 23, Export(EMLWhoAmI)},
    // Envelopes
    {"@FREEFILEITEMARRAY$QN15EMFILEITEMARRAY", 6, Export(FREEFILEITEMARRAY)},
    {"EMLFREEENVELOPE", 25, Export(EMLFREEENVELOPE)},
    {"EMLGETENVELOPEHEADER", 24, Export(EMLGetEnvelopeHeader)},
    {"EMLSENDENVELOPE", 2, Export(EMLSendEnvelope)},
    {"EMLGETNEWENVID", 3, Export(EMLGetNewEnvId)},
    {"EMLRECEIVEENVELOPE", 26, Export(EMLReceiveEnvelope)},
    {"EMLCHSTATENVELOPE", 27, Export(EMLCHStatEnvelope)},
    {"@CHECKSENDENVELOPE$QI", 4, Export(CHECKSENDENVELOPE)},
    {"@TESTFILLUSERINFO$QV", 5, Export(TESTFILLUSERINFO)},
    // Addresses
    {"EMLSELECTADDRESS", 7, Export(EMLSELECTADDRESS)},
    {"@DLGBOXSELECTADDRESSE$QUII", 18, Export(DLGBOXSELECTADDRESSE)},
    {"EMLFREEADDRESSITEMARRAY", 8, Export(EMLFREEADDRESSITEMARRAY)},
    {"EMLGETGROUP", 9, Export(EMLGETGROUP)},
    {"EMLFILLUSERINFO", 10, Export(EMLFILLUSERINFO)},
    // Address book editing of our own
    {"EMLADDRESSLIST", 38, Export(EMLADDRESSLIST)},
    {"EMLADDRESSNEW", 39, Export(EMLADDRESSNEW)},
    {"EMLADDRESSEDIT", 40, Export(EMLADDRESSEDIT)},
    {"EMLADDRESSDELETE", 41, Export(EMLADDRESSDELETE)},
    {"EMLADDRESSMEMBER", 42, Export(EMLADDRESSMEMBER)},
    {"EMLSETADDRESSORDER", 43, Export(EMLSETADDRESSORDER)},
    {"EMLCHOOSEADDRESSORDER", 44, Export(EMLCHOOSEADDRESSORDER)},
    // A look at a letter without receiving it, why a name is not reached: of our own
    {"EMLCOPYENVELOPEFILES", 45, Export(EMLCopyEnvelopeFiles)},
    {"EMLMAILNAMESTATE", 46, Export(EMLMailNameState)},
    // Dialog procedures
    {"@DLGGETCONFIRMPROC$QUIUSUSL", 17, Export(DLGGETCONFIRMPROC)},
    {"@DLGSELECTADDRESSEWNDPROC$QUIUSUSL", 16, Export(DLGSELECTADDRESSEWNDPROC)},
    {"@DLGTYPEADRWNDPROC$QUIUSUSL", 11, Export(DLGTYPEADRWNDPROC)},
    {"@DLGADRWNDPROC$QUIUSUSL", 12, Export(DLGADRWNDPROC)},
    {"@DLGGROUPNAMEWNDPROC$QUIUSUSL", 13, Export(DLGGROUPNAMEWNDPROC)},
    {"@DLGEXTADRWNDPROC$QUIUSUSL", 14, Export(DLGEXTADRWNDPROC)},
    {"@DLGSORTADRESSEWNDPROC$QUIUSUSL", 15, Export(DLGSORTADRESSEWNDPROC)},
    {"@DLGMESSAGEBOXPROC$QUIUSUSL", 36, Export(DLGMESSAGEBOXPROC)},
    {"@DLGINPUTSTRINGWNDPROC$QUIUSUSL", 37, Export(DLGINPUTSTRINGWNDPROC)},
    // Debug log
    {"@ADDDEBSTR$QNC", 28, Export(ADDDEBSTR)},
    {"@DEBUGWNDPROC$QUIUIUIL", 29, Export(DEBUGWNDPROC)},
    {"@ADDOEMDEBSTR$QNC", 30, Export(ADDOEMDEBSTR)},
    {"@ADDDEBFSTR$QNCE", 31, Export(ADDDEBFSTR)},
    {"@ADDOEMDEBFSTR$QNCE", 32, Export(ADDOEMDEBFSTR)},
    {"@LANOPENERROR$QNXCT1III", 33, Export(LANOPENERROR)},
};

const ModuleDefinition kModule = {
    "ULMEX", kExports, sizeof kExports / sizeof kExports[0], &kUlmexResources, LibraryEntry, WEP,
};

}  // namespace

PLATFORM_MODULE(kModule)

/* Ulmex, the mail library: the C interface for client programs.
 *
 * A client starts a mail session for one of its windows with EMLGlobalStart and names the
 * session by the handle it gets in every later call; the library reports the results of its
 * longer operations to that window with synchronous window messages (EMLM_*). Every EML
 * function returns a 16-bit result: 0 success, 1 failure, unless said otherwise.
 *
 * The header compiles as C and as C++. The library can be linked directly, or loaded by
 * name ("ulmex.dll") through the platform's LoadLibrary and bound with GetProcAddress, by
 * export name (case ignored) or by ordinal. */
#pragma once

#include <stdint.h>

#include "platform/types.h"

#ifdef __cplusplus
#define ULMEX_BEGIN_DECLS extern "C" {
#define ULMEX_END_DECLS }
/* Platform types are in namespace platform from C++, at global scope from C. */
#define ULMEX_PT(type) platform::type
#else
#define ULMEX_BEGIN_DECLS
#define ULMEX_END_DECLS
#define ULMEX_PT(type) type
#endif

#define ULMEX_API __attribute__((visibility("default")))

/* ---- Constants ---------------------------------------------------------------------------- */

/* Connection types (EMLGetConnectionType, EMLGETTASKCONNECTIONTYPE). */
#define PO_TYPE_OFFLINE 0
#define PO_TYPE_LAN 1

/* Session handles are 1..15; 0 is no session. */
#define EML_MAX_SESSIONS 15

/* ---- Records exchanged with clients ----------------------------------------------------------
 * EMENVELOPE, EMFILEITEM, EMADDRESSITEM and their arrays, box kinds and status values are
 * declared here, next to the functions that take them. */

#include "ulmex/envelope.h" /* envelope records, box kinds, status values, the EMLM_* messages */

ULMEX_BEGIN_DECLS

/* ---- Sessions -------------------------------------------------------------------------------- */

/* Starts a session for window. ini_path names the library's ini file (null: found through
 * WIN.INI [QZWMail] MailINI); user_type is kept for the session (1 plain mail client);
 * receive_dir (or null) is where received envelopes put their files. The first start of a
 * library load reads the configuration. Returns the session handle 1..15, or 0. */
ULMEX_API uint16_t EMLGlobalStart(ULMEX_PT(HWND) window, const char* ini_path, uint16_t user_type,
                                  const char* receive_dir);
/* Ends a session: 0, or 1 when the handle is unknown. Call EMLDisconnect first. */
ULMEX_API uint16_t EMLGlobalStop(uint16_t session);
/* PO_TYPE_LAN while the library is logged on to the post office, else PO_TYPE_OFFLINE. */
ULMEX_API uint16_t EMLGetConnectionType(void);
/* The session's connection type; 0 for an unknown handle. */
ULMEX_API uint16_t EMLGETTASKCONNECTIONTYPE(uint16_t session);

/* ---- Connection ---------------------------------------------------------------------------- */

/* Logs the session on to the post office: the first session to log on marks the user
 * present there (a second workstation under the same name is refused), later ones join.
 * flag is not used. Sends EMLM_CONNECT to the session's window. 0 logged on, 1 refused. */
ULMEX_API uint16_t EMLConnect(uint16_t session, uint16_t flag);
/* Logs the session off; the last connected session takes the user's presence away.
 * 0, or 1 when the handle is unknown or the session is not logged on. */
ULMEX_API uint16_t EMLDisconnect(uint16_t session);
/* The user's mail name, name + "." + host (such as "IVANOV.AAA"), cut to size - 1
 * characters; nothing is written for a size of 0. Needs no session. Returns 0. */
ULMEX_API uint16_t EMLWhoAmI(char* buffer, uint16_t size);

/* ---- Envelopes ----------------------------------------------------------------------------- */

/* ---- Addresses ----------------------------------------------------------------------------- */

/* The address functions work on the address dictionary that the first EMLGlobalStart builds;
 * before it, no group is found and no address is completed. Texts are in code page 866. */

/* Members of the group (or gateway) whose description is exactly group_name: with expand
 * nonzero every individual and external addressee at every depth, without it the direct
 * members (sub-groups and gateways as one item each); each address text once. Stores a new
 * array through result and returns 0; returns 1 for a NULL name, or when no group has the
 * name (NULL stored). */
ULMEX_API uint16_t WINAPI EMLGETGROUP(const char* group_name, EMADDRESSITEMARRAY** result, int16_t expand);
/* Completes typed-in addresses: for each item of input, by its address text ("NAME.HOST",
 * "NAME.HOST\external address", or a group's description), an item made from the
 * dictionary's record, or from the text alone when the dictionary does not hold it (id 0).
 * Stores a new array through result and returns 0 (1 only for a NULL result). */
ULMEX_API uint16_t WINAPI EMLFILLUSERINFO(const EMADDRESSITEMARRAY* input, EMADDRESSITEMARRAY** result);
/* Releases an array the address functions returned, with its items; 0 for NULL, else 1. */
ULMEX_API uint16_t WINAPI EMLFREEADDRESSITEMARRAY(EMADDRESSITEMARRAY* array);

/* Runs the address selection dialog over parent: the user picks addressees from the address
 * dictionary (and may create, edit and delete its entries, which are saved when the dialog
 * closes, on OK and on cancel). initial (or NULL) holds addresses shown as already chosen and
 * stays the caller's; caption (or NULL) replaces the dialog's. flags: bit 0 several
 * addresses may be chosen (otherwise one, which each new choice replaces); bit 1 a chosen
 * group always counts as its members. Returns 0 when cancelled or the dialog could not run
 * (NULL stored), 1 on OK with a changed selection, 2 on OK without changes; on 1 and 2 a new
 * array is stored through result, the caller's until EMLFREEADDRESSITEMARRAY. Without a
 * started session the dictionary of the configured local mail directory is used; without
 * one the user is told and 0 returned. */
ULMEX_API int16_t WINAPI EMLSELECTADDRESS(ULMEX_PT(HWND) parent, const EMADDRESSITEMARRAY* initial,
                                          EMADDRESSITEMARRAY** result, const char* caption, int16_t flags);
/* The selection dialog with a kept selection per mode: mode nonzero is passed as the flags,
 * mode 0 is single selection captioned "Single selection". A selection accepted with OK is
 * kept for the next call of the same mode. Returns EMLSELECTADDRESS's result. */
ULMEX_API int16_t WINAPI DLGBOXSELECTADDRESSE(uint16_t parent, int16_t mode);

/* ---- Address book editing without a dialog (Ulmex's own exports, ordinals 38 to 44) ---------
 * For clients without a screen (scripts, the command-line client). Each call first takes in
 * another program's saved changes, checks the texts as the editing dialogs check them, and
 * saves the dictionary at once (merged with another program's save made meanwhile). Texts
 * are in code page 866. Records are named by their address-book id (EMADDRESSITEM's
 * addressBookId); groups and gateways by their id, the root of the group tree by 0. Each
 * returns 0 when done, 1 when not (an unknown id, a refusal, or a save that did not go
 * through). */

/* The texts of a record; NULL leaves a text as it is (EMLADDRESSEDIT) or empty. */
typedef struct EMADDRESSFIELDS {
  const char* description; /* addressee's, group's or gateway's name; external addressee's comment */
  const char* name;        /* mail name, up to 7 characters (individual addressee, gateway) */
  const char* host;        /* node, up to 3 characters */
  const char* address;     /* external address, up to 230 characters */
} EMADDRESSFIELDS;

/* Fields a refusal names. */
#define EML_FIELD_DESCRIPTION 1
#define EML_FIELD_NAME 2
#define EML_FIELD_HOST 3
#define EML_FIELD_ADDRESS 4

/* Why texts were refused: the string-table number of the message the dialogs show (5011 to
 * 5018; 5024 a gateway's mailbox name taken by another gateway), the field, and the message
 * itself (code page 1251). All zero when the failure was not the texts'. */
typedef struct EMADDRESSREFUSAL {
  uint16_t text;
  uint8_t field; /* EML_FIELD_* */
  char message[300];
} EMADDRESSREFUSAL;

/* Every record of the dictionary as an item (groups, gateways, individual and external
 * addressees, in that order), as EMLGETGROUP makes them. */
ULMEX_API uint16_t WINAPI EMLADDRESSLIST(EMADDRESSITEMARRAY** result);
/* A new record of the kind (EML_ADDR_INDIVIDUAL, _GROUP, _GATEWAY, _EXTERNAL). parent_id: the
 * group an individual addressee or a group is made in (0: the top; an individual addressee
 * is always at the top too); the gateway of an external addressee; 0 for a gateway. The new
 * id is stored through new_id; a refusal of the texts through refusal (either may be NULL). */
ULMEX_API uint16_t WINAPI EMLADDRESSNEW(uint8_t kind, const EMADDRESSFIELDS* fields, int32_t parent_id,
                                        int32_t* new_id, EMADDRESSREFUSAL* refusal);
/* New texts for the record: a group takes only the description. */
ULMEX_API uint16_t WINAPI EMLADDRESSEDIT(int32_t id, const EMADDRESSFIELDS* fields, EMADDRESSREFUSAL* refusal);
/* Deletes as the selection dialog deletes, answering every question yes. group_id 0: from the
 * dictionary (an addressee with every membership, a group or a gateway with its contents,
 * an external addressee from its gateway); a group's id: the addressee leaves that group,
 * a sub-group is deleted. */
ULMEX_API uint16_t WINAPI EMLADDRESSDELETE(int32_t id, int32_t group_id);
/* add nonzero: the addressee (or a group) becomes a member of the group; 0: it stops being
 * one (a sub-group goes back to the top). 1 when it already is (is not) a member. */
ULMEX_API uint16_t WINAPI EMLADDRESSMEMBER(int32_t group_id, int32_t member_id, int16_t add);
/* The order of the selection dialog's lists: -1 the dictionary's (the start), 0 by
 * description, 1 by mail name, 2 by node. 1 for another value. */
ULMEX_API uint16_t WINAPI EMLSETADDRESSORDER(int16_t order);
/* Lets the user choose that order in the sort-order dialog; returns the order in force. */
ULMEX_API int16_t WINAPI EMLCHOOSEADDRESSORDER(ULMEX_PT(HWND) parent);

typedef int16_t(WINAPI* LPFNEMLSELECTADDRESS)(ULMEX_PT(HWND), const EMADDRESSITEMARRAY*, EMADDRESSITEMARRAY**,
                                               const char*, int16_t);
typedef uint16_t(WINAPI* LPFNEMLGETGROUP)(const char*, EMADDRESSITEMARRAY**, int16_t);
typedef uint16_t(WINAPI* LPFNEMLFILLUSERINFO)(const EMADDRESSITEMARRAY*, EMADDRESSITEMARRAY**);
typedef uint16_t(WINAPI* LPFNEMLFREEADDRESSITEMARRAY)(EMADDRESSITEMARRAY*);

/* ---- Debug log ------------------------------------------------------------------------------
 * Lines go to the library's debug window (and its log file while the protocol is on) when the
 * ini file's [Debug] DebugWindow is 1; otherwise these calls return at once. Texts are in code
 * page 1251, or 866 for the OEM forms; a line holds at most 255 bytes and is cut beyond. */

ULMEX_API void ADDDEBSTR(const char* line);
ULMEX_API void ADDOEMDEBSTR(const char* line);
ULMEX_API void ADDDEBFSTR(const char* format, ...) __attribute__((format(printf, 1, 2)));
ULMEX_API void ADDOEMDEBFSTR(const char* format, ...) __attribute__((format(printf, 1, 2)));
/* One attempt to open a post-office file: share_mode is a SH_* value (or -1 for a plain
 * open), error the DOS error number of the failed open, or 40 when it succeeded. */
ULMEX_API void LANOPENERROR(const char* file_name, const char* open_mode, int16_t share_mode,
                            int16_t attempt, int16_t error);
/* The debug window's procedure. */
ULMEX_API ULMEX_PT(LRESULT) DEBUGWNDPROC(ULMEX_PT(HWND) window, ULMEX_PT(UINT) message,
                                         ULMEX_PT(WPARAM) wparam, ULMEX_PT(LPARAM) lparam);

/* ---- The library as a module -----------------------------------------------------------------
 * The exit procedure (export "WEP", ordinal 1): the module layer calls it with WEP_FREE_DLL
 * when the last user frees the library (platform/module.h). Returns 1. */
ULMEX_API int WEP(int exit_type);

/* ---- Dialog procedures of the library's own dialogs -----------------------------------------
 * Exported so that the platform's dialog manager, and clients that open the library's dialog
 * templates themselves, can reach them. */

#define ULMEX_DLGPROC(name)                                                                   \
  ULMEX_API ULMEX_PT(BOOL) name(ULMEX_PT(HWND) dialog, ULMEX_PT(UINT) message, ULMEX_PT(WPARAM) wparam, \
                                ULMEX_PT(LPARAM) lparam)

ULMEX_DLGPROC(DLGGETCONFIRMPROC);     /* confirmation dialog 7205 */
ULMEX_DLGPROC(DLGMESSAGEBOXPROC);     /* message box 7500 */
ULMEX_DLGPROC(DLGINPUTSTRINGWNDPROC); /* input box, template "LIST_SEARCH" of the owner's module */
ULMEX_DLGPROC(DLGSELECTADDRESSEWNDPROC); /* address selection dialog 7200 */
ULMEX_DLGPROC(DLGADRWNDPROC);         /* addressee dialog 7201 (and its gateway form) */
ULMEX_DLGPROC(DLGEXTADRWNDPROC);      /* external-addressee dialog 7202 */
ULMEX_DLGPROC(DLGGROUPNAMEWNDPROC);   /* group-name dialog 7203 */
ULMEX_DLGPROC(DLGTYPEADRWNDPROC);     /* new-address type dialog 7204 */
ULMEX_DLGPROC(DLGSORTADRESSEWNDPROC); /* sort-order dialog "SORT_ADR" */

ULMEX_END_DECLS

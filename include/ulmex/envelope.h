/* Envelope records exchanged between client programs and the mail library, and the window
 * messages through which the library reports to a session's window.
 *
 * The records keep the field order and integer widths of the library's binary interface;
 * pointers are native. Every record a client receives from the library was allocated with
 * malloc and is released only through the library's own free functions
 * (EMLFREEENVELOPE, FREEFILEITEMARRAY, EMLFREEADDRESSITEMARRAY).
 *
 * Texts are zero-terminated bytes in the DOS Cyrillic code page (866) unless noted. */
#pragma once

#include <stdint.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef ULMEX_API
#define ULMEX_API __attribute__((visibility("default")))
#endif

/* ---- Records ---------------------------------------------------------------------------- */

/* One addressee: a recipient of an envelope, or its sender. */
typedef struct EMADDRESSITEM {
  uint32_t reserved;        /* 0 on creation; copied */
  int32_t addressBookId;    /* id of the address-book record the item was made from; not copied */
  char* address;            /* mail name (IVANOV.ABC), or gateway mail name + "\" + external address */
  char* name;               /* display name */
  uint8_t kind;             /* EML_ADDR_* */
  uint8_t stamp[6];         /* day, month, year - 1900, hour, minute, second of the last delivery event */
  uint8_t state;            /* EML_DELIVERY_* */
  uint16_t reserved2;
  uint16_t reserved3;
} EMADDRESSITEM;

/* One file of an envelope. */
typedef struct EMFILEITEM {
  uint32_t reserved;        /* 0 on creation; copied */
  char* name;               /* path of the file to send, or the listed file's own name (NAME.EXT) */
  char* storedFile;         /* mNNNNNN.fil of the stored copy, or the delivered file's full path; may be NULL */
  uint8_t flags;            /* bit 0: the stored file is a packed archive; other bits belong to the client */
  uint8_t mark;             /* 'S' once the file has gone out with an envelope */
  uint16_t reserved2;
  uint16_t reserved3;
} EMFILEITEM;

#define EML_FILE_PACKED 0x01
#define EML_FILE_SENT_MARK 'S'

/* Growable tables of item pointers; both kinds share one layout. */
typedef struct EMFILEITEMARRAY {
  uint32_t reserved;
  int16_t capacity;         /* pointer slots in items */
  int16_t count;            /* items in use */
  EMFILEITEM** items;       /* NULL when capacity is 0 */
} EMFILEITEMARRAY;

typedef struct EMADDRESSITEMARRAY {
  uint32_t reserved;
  int16_t capacity;
  int16_t count;
  EMADDRESSITEM** items;
} EMADDRESSITEMARRAY;

#define EML_REFERENCE_MAX 18

typedef struct EMENVELOPE {
  uint32_t reserved;        /* 0 when the library creates an envelope; never copied */
  int32_t centralPosition;  /* byte position of the central record in MAIL.BOX or LMAIL.BOX; -1 when none */
  int32_t entryPosition;    /* byte position of the box entry in its box file or LOCAL.BOX; -1 when none */
  uint8_t referenceLength;  /* 0..18 */
  char reference[19];       /* not zero-terminated by contract */
  uint16_t boxKind;         /* EML_BOX_* */
  uint8_t status;           /* EML_STATUS_* */
  uint8_t stamp[6];         /* identifies the envelope together with the sender */
  uint32_t size;            /* total bytes of the stored files */
  EMADDRESSITEM sender;     /* address: sender's mail name; name: display name */
  char* subject;            /* may be NULL */
  EMFILEITEMARRAY* files;   /* may be NULL */
  EMADDRESSITEMARRAY* recipients; /* may be NULL */
} EMENVELOPE;

/* Box kinds. A box kind above 10 marks an envelope of the local box. */
#define EML_BOX_USER 1              /* the user's own box in the post office (incoming mail) */
#define EML_BOX_BROADCAST 2         /* the broadcast box VSEM.BOX */
#define EML_BOX_SENT 3              /* sent items and receipts in the user's own box */
#define EML_BOX_LOCAL_RECEIVED 16   /* local box: received personal envelopes */
#define EML_BOX_LOCAL_OUTGOING 17   /* local box: saved for sending, or sent */
#define EML_BOX_LOCAL_BROADCAST 18  /* local box: received broadcast envelopes */
#define EML_BOX_LOCAL_ALL 255       /* listing selector: the whole local box */

/* Envelope and box-entry status values. */
#define EML_STATUS_DELIVERED 2      /* 3, 4, 5 are accepted wherever 2 is */
#define EML_STATUS_DELETED 6
#define EML_STATUS_RECEIVED 7
#define EML_STATUS_SENT_ITEM 11     /* 10, 12 are accepted wherever 11 is */
#define EML_STATUS_CLOSED 13
#define EML_STATUS_NEW 16
#define EML_STATUS_SAVED 17         /* 18, 20, 21 are accepted wherever 17 is */
#define EML_STATUS_SENT 19
#define EML_STATUS_RECEIPT 32

/* Address item kinds. */
#define EML_ADDR_INDIVIDUAL 0
#define EML_ADDR_GROUP 1
#define EML_ADDR_GATEWAY 2
#define EML_ADDR_EXTERNAL 3
#define EML_ADDR_NO_MAIL_NAME 255

/* Delivery states of a recipient. */
#define EML_DELIVERY_NONE 0         /* no box file for this name and host */
#define EML_DELIVERY_NODE 1         /* handed to the node box of another node */
#define EML_DELIVERY_BOX 2          /* in the recipient's box on this node */
#define EML_DELIVERY_DELETED 6
#define EML_DELIVERY_RECEIVED 7
#define EML_DELIVERY_FINAL 9

/* ---- Window messages to a session's window ---------------------------------------------- */
/* All are sent synchronously while the library call runs. */
#define EMLM_CONNECT 1135   /* logged on; wParam 1 (PO_TYPE_LAN), lParam 0 */
#define EMLM_ENVELOPE 1137  /* one listed envelope: lParam a new EMENVELOPE* that now belongs to the
                               client, or 0 for the end mark; answer 0 stops the listing */
#define EMLM_SENT 1138      /* an envelope was delivered; lParam: EMSENTNOTICE* (the library's, valid
                               during the message) */
#define EMLM_RECEIVED 1140  /* a received envelope or receipt; lParam: the library's EMENVELOPE*;
                               answer exactly 1 when the client took the files */
#define EMLM_STATE 1141     /* an envelope was deleted; lParam: the library's EMENVELOPE*, status 6 */

/* Passed with EMLM_SENT. */
typedef struct EMSENTNOTICE {
  char code[6];             /* reference characters 7..12, or six blanks */
  EMENVELOPE* envelope;     /* the library's working copy */
  /* The sender's sent item as a listing of box EML_BOX_SENT shows it, each recipient with the
   * delivery state the sending left (so a recipient who takes the letter at once does not
   * change what the sender is told); NULL when no sent item was written. Read only by clients
   * that know it: the fields above keep their places. */
  EMENVELOPE* sentItem;
} EMSENTNOTICE;

/* ---- Exports ---------------------------------------------------------------------------- */

/* Releases an envelope the library handed out (EMLM_ENVELOPE) with everything it owns. */
ULMEX_API uint16_t WINAPI EMLFREEENVELOPE(EMENVELOPE* envelope);
/* Releases a file-item array with its items; 0 for NULL, else 1. */
ULMEX_API uint16_t WINAPI FREEFILEITEMARRAY(EMFILEITEMARRAY* array);
/* Lists a box to the session's window, one EMLM_ENVELOPE per envelope, then the end mark.
 * boxKind: EML_BOX_USER, EML_BOX_BROADCAST, EML_BOX_SENT, or a local selector (16, 17, 18,
 * 255). With reopen != 0 the box files are closed while the client handles each message, so
 * the handler may call other library functions. 0 success, 1 failure. */
ULMEX_API uint16_t WINAPI EMLGetEnvelopeHeader(uint16_t session, uint16_t boxKind, uint16_t reopen);
/* Sends an envelope (status 16 new; 17, 18, 20, 21 a listed local envelope waiting to be
 * sent). A new envelope is packed and saved in the local box first; while logged on it is
 * delivered and the session's window gets EMLM_SENT. 0 sent, 1 not sent (a new envelope
 * then waits in the local box with status 17). The envelope stays the caller's. */
ULMEX_API uint16_t WINAPI EMLSendEnvelope(uint16_t session, const EMENVELOPE* envelope);
/* Receives a listed envelope. Post-office envelopes (box kinds 1, 2) are copied into the
 * local box and recorded as received; their files, like those of local envelopes, reach the
 * session's receive directory under new names and the window gets EMLM_RECEIVED (answer 1:
 * the client took the files). A sent item (box kind 3) hands its receipt over (status 32).
 * 0 success, 1 failure. The envelope stays the caller's. */
ULMEX_API uint16_t WINAPI EMLReceiveEnvelope(uint16_t session, const EMENVELOPE* envelope);
/* Changes the state of a listed envelope; only operation 1 (delete) is carried out. A local
 * envelope loses its local copy, one of the user's box is deleted by the recipient (the
 * window gets EMLM_STATE), a sent item is closed. 0 done, 1 not done. */
ULMEX_API uint16_t WINAPI EMLCHStatEnvelope(uint16_t session, const EMENVELOPE* envelope, uint16_t operation);
#define EML_STATE_DELETE 1
/* A new envelope stamp (6 bytes) for a client's envelope: 0, or 1 for a null buffer. */
ULMEX_API uint16_t WINAPI EMLGetNewEnvId(uint8_t* buffer);
/* Self-tests: send a sample envelope to the logged-on user; complete the user's own
 * address through the address book. 0 success. */
ULMEX_API uint16_t WINAPI CHECKSENDENVELOPE(int session);
ULMEX_API uint16_t WINAPI TESTFILLUSERINFO(void);

typedef uint16_t(WINAPI* LPFNEMLFREEENVELOPE)(EMENVELOPE*);
typedef uint16_t(WINAPI* LPFNFREEFILEITEMARRAY)(EMFILEITEMARRAY*);
typedef uint16_t(WINAPI* LPFNEMLGETENVELOPEHEADER)(uint16_t, uint16_t, uint16_t);
typedef uint16_t(WINAPI* LPFNEMLRECEIVEENVELOPE)(uint16_t, const EMENVELOPE*);
typedef uint16_t(WINAPI* LPFNEMLCHSTATENVELOPE)(uint16_t, const EMENVELOPE*, uint16_t);

#ifdef __cplusplus
}
#endif

/* What a mail name is to the post office: an export of our own, for clients that explain
 * why a letter did not reach an address. */
#pragma once

#include "ulmex/ulmex.h"

ULMEX_BEGIN_DECLS

#define EML_NAME_REACHABLE 0 /* a mail user of this node, the broadcast box, or a known node's box */
#define EML_NAME_UNKNOWN 1   /* no such user or node */
#define EML_NAME_REMOVED 2   /* a box of this node whose user is no longer in the registry */

/* The state of the mail name of address (NAME.NODE, code page 866) for a started session;
 * EML_NAME_UNKNOWN for a null address or an unknown session. */
ULMEX_API uint16_t WINAPI EMLMailNameState(uint16_t session, const char* address);

ULMEX_END_DECLS

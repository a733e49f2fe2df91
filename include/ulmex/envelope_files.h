/* A look at a letter's files without receiving it: an export of our own beside the
 * envelope functions of ulmex/envelope.h. */
#pragma once

#include "ulmex/ulmex.h"

ULMEX_BEGIN_DECLS

/* Copies of a listed envelope's files in directory (a DOS path), for a look at the letter
 * without receiving it: each file as receiving delivers it (a new M??????.FIL, a packed one
 * unpacked), and nothing in the post office or the local box changes. A post-office envelope
 * (box kinds 1 to 3) needs the log-on. *copies gets a new array, the caller's until
 * FREEFILEITEMARRAY: per file of the envelope, in order, its name and the full path of its
 * copy. 0 done; 1 not done (no copy is left, *copies is NULL): a file is missing or cannot
 * be unpacked, the directory cannot be written, or the envelope is no longer as listed. */
ULMEX_API uint16_t WINAPI EMLCopyEnvelopeFiles(uint16_t session, const EMENVELOPE* envelope, const char* directory,
                                               EMFILEITEMARRAY** copies);

ULMEX_END_DECLS

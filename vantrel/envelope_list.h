// The envelope list of the main panel: one owner-drawn line per listed envelope, three
// tab-separated columns (sender, date, subject), the line's kind as its item data.
#pragma once

#include <string>

#include "platform/windows.h"
#include "ulmex/envelope.h"

namespace vantrel {

enum EnvelopeKind { kMailEnvelope = 1, kDocumentEnvelope = 2 };

// The number after the first "@#" of a subject (at most three digits; 0 when none follow),
// or 1 when the subject holds no "@#".
int DocumentNumber(const char* subject);

// The list line of an envelope whose subject is already in code page 1251 ("%s\t%d/%d/%d
// %02d:%02d\t%s", at most 299 bytes), for a kind.
std::string EnvelopeLine(const EMENVELOPE& envelope, int kind);

// EMLM_ENVELOPE: adds the envelope's line (unless it is a document-flow cover) and counts it.
// 1 for an envelope, 0 for the end mark.
platform::LRESULT OnEnvelopeMessage(platform::LPARAM envelope);

// WM_MEASUREITEM and WM_DRAWITEM of the list box.
void MeasureListLine(platform::MEASUREITEMSTRUCT* item);
void DrawListLine(const platform::DRAWITEMSTRUCT* item);

}  // namespace vantrel

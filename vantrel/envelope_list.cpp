#include "vantrel/envelope_list.h"

namespace vantrel {

int DocumentNumber(const char*) { return 1; }
std::string EnvelopeLine(const EMENVELOPE&, int) { return {}; }
platform::LRESULT OnEnvelopeMessage(platform::LPARAM) { return 0; }
void MeasureListLine(platform::MEASUREITEMSTRUCT*) {}
void DrawListLine(const platform::DRAWITEMSTRUCT*) {}

}  // namespace vantrel

// Resources of the send-letter dialog: dialog 130 and its texts (2000..2099).
#include "vantrel/resources/vantrel_resources.h"

namespace vantrel {

std::vector<platform::DialogTemplate> SendLetterDialogTemplates() { return {}; }
std::vector<platform::StringResource> SendLetterStrings() { return {}; }

}  // namespace vantrel

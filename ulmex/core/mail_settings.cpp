// Reading of section [QZWMail]: the user's identity and the directories. Until the
// settings are read here, every check passes.
#include "ulmex/core/configuration.h"

int16_t ReadMailSettings() { return 1; }

// Reading of section [ArcParam]: the archiver settings used when envelope files are packed.
#include "ulmex/core/configuration.h"

void ReadArcParam() {}

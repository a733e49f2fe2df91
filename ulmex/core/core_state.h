// The library-global values of the core (settings, post-office configuration, presence,
// unique-name counter) as a fresh load of the library has them.
#pragma once

void ResetCoreState();

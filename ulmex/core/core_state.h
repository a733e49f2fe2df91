// The library-global values of the core (settings, post-office configuration, presence,
// unique-name counter) as a fresh load of the library has them.
#ifndef ULMEX_CORE_CORE_STATE_H
#define ULMEX_CORE_CORE_STATE_H

void ResetCoreState();

#endif

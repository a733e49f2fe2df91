// Creation of the address dictionary during the library's one-time initialisation.
#ifndef ULMEX_ADDRESSBOOK_DICTIONARY_STARTUP_H
#define ULMEX_ADDRESSBOOK_DICTIONARY_STARTUP_H

// Builds the dictionary from the local mail directory's files when the directory is known
// and the dictionary does not exist yet; never reloads it while the library stays loaded.
void StartDictionary();

#endif

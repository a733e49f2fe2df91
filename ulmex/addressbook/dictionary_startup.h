// Creation of the address dictionary during the library's one-time initialisation.
#pragma once

// Builds the dictionary from the local mail directory's files when the directory is known
// and the dictionary does not exist yet; a later start keeps the one it has, with its
// changes. (What other programs save meanwhile is taken in at each use: RefreshDictionary.)
void StartDictionary();

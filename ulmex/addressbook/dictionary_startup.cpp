#include "ulmex/addressbook/dictionary_startup.h"

void StartDictionary() {}

// libzip stores a name it takes for UTF-8 only with the UTF-8 flag (bit 11 of the general
// purpose flags), and refuses it as code page 437. Names here are in code page 866, and many
// Cyrillic names look like UTF-8 to it ("сад" is E1 A0 A4, "рАА" E0 80 80): such an entry is
// added as UTF-8 and the flag is cleared in the finished archive, so the name is stored byte for
// byte without it, as DOS archivers store names.
#pragma once

namespace unizip {

// Clears the UTF-8 flag of the one entry of a finished archive open on handle (a layer
// handle), in its local header and its central directory record. False when the archive
// does not have the layout expected of it or a write fails.
bool clear_utf8_name_flag(int handle);

}  // namespace unizip

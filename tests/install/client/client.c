/* A client of the installed library, in C: it builds against the installed headers, links
 * against the installed objects and runs. */
#include <stdio.h>

#include <ulmex/ulmex.h>

int main(void) {
  /* Without a session the library is off line. */
  const uint16_t type = EMLGetConnectionType();
  printf("connection type %u\n", (unsigned)type);
  return type == PO_TYPE_OFFLINE ? 0 : 1;
}

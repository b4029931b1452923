/* A host that releases the library from an atexit handler registered before its first call:
 * the library's process-wide state must still be there when the handler runs. */
#include <VeskCommands.h>
#include <stdlib.h>

static void Release(void) {
  if (VeskCommandDeInit() != VESK_STATUS_SUCCESS) abort();
}

int main(void) {
  char text[256];
  if (atexit(Release) != 0) return 1;
  if (VeskCommandInit() != VESK_STATUS_SUCCESS) return 2;
  if (VeskCommandInvoke(0x04000000u, text, sizeof text) != VESK_STATUS_SUCCESS) return 3;
  return 0;
}

/* The public header compiled as C99: the main path a C caller takes. */
#include <VeskCommands.h>
#include <stdio.h>
#include <string.h>

/* Each failed check returns its own exit code, 1 to 8, so the code tells which step stopped the
   run. */
int main(void) {
  char text[8192];
  uint32_t codes[64];
  uint32_t types[64];
  uint32_t count;
  uint32_t i;
  uint8_t record[52];

  if (VeskCommandInit() != VESK_STATUS_SUCCESS) {
    fprintf(stderr, "no firmware\n");
    return 1;
  }
  count = VeskCommandGetNumOfSupportedCommands();
  /* The arrays hold 64 entries, so a larger count must stop here before they are filled. */
  if (count == 0 || count > 64) return 2;
  if (VeskCommandGetAllCommands(codes, types, count) != VESK_STATUS_SUCCESS) return 3;
  for (i = 0; i < count; ++i) {
    char name[64];
    if (VeskCommandGetCommandName(codes[i], name, sizeof name) != VESK_STATUS_SUCCESS) return 4;
    if ((types[i] & VESK_TYPE_CHANGES_CONFIGURATION) != 0) continue;
    /* A command that fails here is just not printed; the loop goes on. */
    if (VeskCommandInvoke(codes[i], text, sizeof text) == VESK_STATUS_SUCCESS) {
      printf("%s:\n%s", name, text);
    }
  }
  if (VeskCommandInvoke(0x04000000u, text, sizeof text) != VESK_STATUS_SUCCESS) return 5;
  /* The 11 characters include the line break, so a longer number starting with 0 does not match. */
  if (strncmp(text, "Status = 0\n", 11) != 0) return 6;
  if (FwuGetVersionC(record) != VESK_STATUS_SUCCESS) return 7;
  if (VeskCommandDeInit() != VESK_STATUS_SUCCESS) return 8;
  return 0;
}

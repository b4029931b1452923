/* A program built by clang in MSVC mode with no C runtime at hand: its own entry point, the
 * library's header and three kernel32 functions. It calls the DLL through the import library
 * VeskCommands.lib and prints what the calls returned. */
#include <VeskCommands.h>

__declspec(dllimport) void* __stdcall GetStdHandle(uint32_t which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, uint32_t size,
                                              uint32_t* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(uint32_t code);

#define STD_OUTPUT 0xFFFFFFF5u /* (DWORD)-11 */

static void Print(const char* text) {
  uint32_t length = 0;
  uint32_t written = 0;
  while (text[length] != '\0') ++length;
  WriteFile(GetStdHandle(STD_OUTPUT), text, length, &written, 0);
}

static void PrintNumber(const char* name, uint32_t value) {
  char digits[12];
  int at = (int)sizeof digits - 1;
  digits[at] = '\0';
  do {
    digits[--at] = (char)('0' + value % 10u);
    value /= 10u;
  } while (value != 0u && at > 0);
  Print(name);
  Print(" ");
  Print(digits + at);
  Print("\n");
}

void __cdecl start(void) {
  uint8_t record[16];
  uint32_t i;
  uint32_t nonZero = 0;
  for (i = 0; i < sizeof record; ++i) record[i] = 0xA5;

  PrintNumber("VESKCOMMANDS_VERSION_MAJOR", VESKCOMMANDS_VERSION_MAJOR);
  PrintNumber("VeskCommandInit", VeskCommandInit());
  PrintNumber("VeskCommandGetNumOfSupportedCommands", VeskCommandGetNumOfSupportedCommands());
  PrintNumber("GetInterfaceVersionC", GetInterfaceVersionC(record));
  for (i = 0; i < sizeof record; ++i) nonZero += record[i] != 0 ? 1u : 0u;
  PrintNumber("record bytes not zeroed", nonZero);
  PrintNumber("VeskCommandDeInit", VeskCommandDeInit());
  ExitProcess(0);
}

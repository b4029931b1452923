/*
 * Prints what the library gives for every registered command and for the raw exchanges, one
 * block per call, so that two builds on the same firmware can be compared with diff: the
 * Linux build on the simulated device, and the Windows DLL under Wine on the test driver whose
 * helper runs the same profile. It runs the configuration actions too.
 *
 *   vesk_e2e_dump
 *
 * Exit status 0; what the library returned is the output, not a verdict.
 */
#include <stdio.h>
#include <string.h>

#include "VeskCommands.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

enum { kMaxCommands = 64, kTextSize = 16384, kRawSize = 4096 };

static char text[kTextSize];
static uint8_t raw[kRawSize];

static void PrintHex(const char* label, const uint8_t* bytes, uint32_t length) {
  uint32_t i;
  printf("%s", label);
  for (i = 0; i < length; ++i) printf("%02x", bytes[i]);
  printf("\n");
}

/* The text as the caller's buffer holds it, and the command's stored response. */
static void PrintResult(uint32_t code, uint32_t status) {
  const uint32_t size = VeskCommandGetResponseBufferSize(code);
  printf("status %lu\n%s", (unsigned long)status, text);
  if (text[0] != '\0' && text[strlen(text) - 1] != '\n') printf("\n");
  memset(raw, 0xA5, sizeof raw);
  status = VeskCommandGetResponseBuffer(code, raw, sizeof raw);
  printf("response status %lu, %lu bytes\n", (unsigned long)status, (unsigned long)size);
  PrintHex("response ", raw, size < sizeof raw ? size : (uint32_t)sizeof raw);
}

static void Invoke(uint32_t code) {
  memset(text, 0, sizeof text);
  printf("== invoke 0x%08lX\n", (unsigned long)code);
  PrintResult(code, VeskCommandInvoke(code, text, sizeof text));
}

static void InvokeParam(uint32_t code, const uint8_t* parameter, uint32_t size) {
  memset(text, 0, sizeof text);
  printf("== invoke 0x%08lX with ", (unsigned long)code);
  PrintHex("parameter ", parameter, size);
  PrintResult(code, VeskCommandInvokeParam(code, text, sizeof text, parameter, size));
}

/* Each command with a parameter: the default, the values a firmware knows and does not know,
 * and a parameter of the wrong size. */
static void InvokeWithParameters(uint32_t code) {
  static const uint8_t kState[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const uint8_t kOtherState[16] = {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  static const uint8_t kHandles[][4] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {5, 0, 0, 0}, {9, 0, 0, 0}};
  static const uint8_t kZero[4] = {0, 0, 0, 0};
  size_t i;
  Invoke(code);
  switch (code) {
    case 0x01000001:
      InvokeParam(code, kState, sizeof kState);
      InvokeParam(code, kOtherState, sizeof kOtherState);
      break;
    case 0x0400002D:
      for (i = 0; i < sizeof kHandles / sizeof kHandles[0]; ++i) InvokeParam(code, kHandles[i], 4);
      break;
    default:
      InvokeParam(code, kZero, sizeof kZero);
      break;
  }
  InvokeParam(code, kZero, 3);
}

static void Raw(const char* name, const uint8_t* request, uint32_t length, uint32_t capacity) {
  uint32_t received = 0xFFFFFFFFu;
  uint32_t status;
  memset(raw, 0xA5, sizeof raw);
  status = VeskCommandInvokeBuffer(request, length, raw, capacity, &received);
  printf("== raw %s, capacity %lu\nstatus %lu, received %lu\n", name, (unsigned long)capacity,
         (unsigned long)status, (unsigned long)received);
  PrintHex("reply ", raw, capacity);
}

static void Record(const char* name, uint32_t (*query)(uint8_t*), uint32_t size) {
  uint32_t status;
  memset(raw, 0xA5, sizeof raw);
  status = query(raw);
  printf("== %s\nstatus %lu\n", name, (unsigned long)status);
  /* One byte past the record shows that nothing is written beyond it. */
  PrintHex("record ", raw, size + 1);
}

int main(void) {
  static const uint8_t kCodeVersions[12] = {1, 1, 0, 0, 0x1A, 0, 0, 4, 0, 0, 0, 0};
  static const uint8_t kInterfaceVersion[12] = {1, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0};
  uint32_t codes[kMaxCommands];
  uint32_t types[kMaxCommands];
  uint32_t count;
  uint32_t i;

#if defined(_WIN32)
  /* Line feeds as the library writes them, as on Linux. */
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  printf("init %lu\n", (unsigned long)VeskCommandInit());
  count = VeskCommandGetNumOfSupportedCommands();
  printf("commands %lu\n", (unsigned long)count);
  if (count > kMaxCommands) count = kMaxCommands;
  printf("list status %lu\n", (unsigned long)VeskCommandGetAllCommands(codes, types, count));
  for (i = 0; i < count; ++i) {
    char name[128] = {0};
    const uint32_t status = VeskCommandGetCommandName(codes[i], name, sizeof name);
    printf("0x%08lX type %lu name \"%s\" (%lu)\n", (unsigned long)codes[i], (unsigned long)types[i],
           name, (unsigned long)status);
  }
  for (i = 0; i < count; ++i) {
    if ((types[i] & VESK_TYPE_TAKES_PARAMETER) != 0) {
      InvokeWithParameters(codes[i]);
    } else {
      Invoke(codes[i]);
    }
  }
  /* After the actions: the provisioning state that they left. */
  Invoke(0x04000011);
  Invoke(0x7FFFFFFF);
  memset(text, 0, sizeof text);
  printf("== invoke 0x0400001A into 8 bytes\nstatus %lu\n",
         (unsigned long)VeskCommandInvoke(0x0400001A, text, 8));

  Raw("code versions", kCodeVersions, sizeof kCodeVersions, 600);
  Raw("interface versions", kInterfaceVersion, sizeof kInterfaceVersion, 16);
  Raw("interface versions", kInterfaceVersion, sizeof kInterfaceVersion, 8);

  printf("deinit %lu\n", (unsigned long)VeskCommandDeInit());
  Invoke(0x0400001A);

  Record("GetLocalSystemAccountC", GetLocalSystemAccountC, 84);
  Record("GetCodeVersionsC", GetCodeVersionsC, 525);
  Record("GetInterfaceVersionC", GetInterfaceVersionC, 16);
  Record("FwuGetVersionC", FwuGetVersionC, 52);
  return 0;
}

/*
 * Loads VeskCommands.dll the way a Windows host program does, resolves every export by its
 * plain name and calls each one on a machine without the VESK device, checking what the
 * library promises there. Also checks the DLL's version resource.
 *
 *   vesk_loader [path of VeskCommands.dll]
 *
 * Exit status 0 when every check holds; each failed check prints one line.
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <VeskCommands.h>

/* GetProcAddress returns an untyped pointer, so the compiler cannot compare these types with the
   declarations in the header. Parameters, result and VESK_CALL must be kept in step by hand, or a
   call through the pointer passes its arguments wrongly. */
typedef uint32_t(VESK_CALL* NoArgFn)(void);
typedef uint32_t(VESK_CALL* GetAllCommandsFn)(uint32_t*, uint32_t*, uint32_t);
typedef uint32_t(VESK_CALL* TextFn)(uint32_t, char*, uint32_t);
typedef uint32_t(VESK_CALL* InvokeParamFn)(uint32_t, char*, uint32_t, const uint8_t*, uint32_t);
typedef uint32_t(VESK_CALL* InvokeBufferFn)(const uint8_t*, uint32_t, uint8_t*, uint32_t,
                                            uint32_t*);
typedef uint32_t(VESK_CALL* BytesFn)(uint32_t, uint8_t*, uint32_t);
typedef uint32_t(VESK_CALL* SizeFn)(uint32_t);
typedef uint32_t(VESK_CALL* RecordFn)(uint8_t*);
typedef void (*AnyFn)(void);

/* kFill is nonzero so that a byte the library zeroed can be told from one it never touched. kGuard
   is how many filled bytes behind a record must survive the call. */
enum { kExportCount = 14, kGuard = 32, kFill = 0xA5 };

/* The order must match the imported array in CheckExportTable, which is compared index by index. */
static const char* const kExportNames[kExportCount] = {
    "VeskCommandInit",
    "VeskCommandDeInit",
    "VeskCommandGetNumOfSupportedCommands",
    "VeskCommandGetAllCommands",
    "VeskCommandGetCommandName",
    "VeskCommandInvoke",
    "VeskCommandInvokeParam",
    "VeskCommandInvokeBuffer",
    "VeskCommandGetResponseBuffer",
    "VeskCommandGetResponseBufferSize",
    "GetLocalSystemAccountC",
    "GetCodeVersionsC",
    "GetInterfaceVersionC",
    "FwuGetVersionC",
};

/* A failed check only counts here and the run goes on, so one run reports every mismatch; main
   turns a nonzero count into exit status 1. */
static int failures = 0;

static void Check(int ok, const char* what) {
  if (!ok) {
    printf("FAIL: %s\n", what);
    ++failures;
  }
}

/* Also used for exports that return a plain number, such as a count or a size, where the expected
   value is 0. */
static void CheckStatus(uint32_t actual, uint32_t expected, const char* call) {
  if (actual != expected) {
    printf("FAIL: %s returned %lu, expected %lu\n", call, (unsigned long)actual,
           (unsigned long)expected);
    ++failures;
  }
}

static int AllBytes(const uint8_t* bytes, size_t count, uint8_t value) {
  size_t i;
  for (i = 0; i < count; ++i) {
    if (bytes[i] != value) return 0;
  }
  return 1;
}

/* NULL when the DLL has no such export. Callers must cast the result back to the exact type before
   calling it. */
static AnyFn Resolve(HMODULE dll, const char* name) {
  return (AnyFn)GetProcAddress(dll, name);
}

/* Runs before the other checks because it is the one that reports a missing export; the later ones
   return silently when a name does not resolve. */
static void CheckExportTable(HMODULE dll) {
  /* What the import library binds each name to, in the order of kExportNames: GetProcAddress
     must find the very same function. */
  const AnyFn imported[kExportCount] = {
      (AnyFn)VeskCommandInit,
      (AnyFn)VeskCommandDeInit,
      (AnyFn)VeskCommandGetNumOfSupportedCommands,
      (AnyFn)VeskCommandGetAllCommands,
      (AnyFn)VeskCommandGetCommandName,
      (AnyFn)VeskCommandInvoke,
      (AnyFn)VeskCommandInvokeParam,
      (AnyFn)VeskCommandInvokeBuffer,
      (AnyFn)VeskCommandGetResponseBuffer,
      (AnyFn)VeskCommandGetResponseBufferSize,
      (AnyFn)GetLocalSystemAccountC,
      (AnyFn)GetCodeVersionsC,
      (AnyFn)GetInterfaceVersionC,
      (AnyFn)FwuGetVersionC,
  };
  char what[128];
  size_t i;
  for (i = 0; i < kExportCount; ++i) {
    const AnyFn found = Resolve(dll, kExportNames[i]);
    snprintf(what, sizeof what, "GetProcAddress(\"%s\") finds the imported function",
             kExportNames[i]);
    /* Equality holds only if the module passed in is the one this program is already linked to: a
       second copy loaded from another path has its functions at other addresses and fails here. */
    Check(found != NULL && found == imported[i], what);
  }
  /* The decorated forms that a build without the .def file would leave behind. */
  Check(Resolve(dll, "_VeskCommandInit") == NULL, "no leading-underscore export");
  /* The number after @ is the size of the arguments in bytes, 0 for a function without parameters. */
  Check(Resolve(dll, "VeskCommandInit@0") == NULL, "no @N-decorated export");
}

/* A single-call export must zero exactly its record and write nothing past it. */
static void CheckRecordExport(HMODULE dll, const char* name, size_t size) {
  /* 525 is the largest record passed in, so size must not exceed it or the guard check would read
     past the array. With size 16, bytes 0 to 15 must become 0 and bytes 16 to 47 must still be
     0xA5. */
  uint8_t buffer[525 + kGuard];
  char what[128];
  const RecordFn fn = (RecordFn)Resolve(dll, name);
  if (fn == NULL) return;
  memset(buffer, kFill, sizeof buffer);
  CheckStatus(fn(buffer), VESK_STATUS_FAILURE, name);
  snprintf(what, sizeof what, "%s zeroes its %u-byte buffer", name, (unsigned)size);
  Check(AllBytes(buffer, size, 0), what);
  snprintf(what, sizeof what, "%s writes nothing past its buffer", name);
  Check(AllBytes(buffer + size, kGuard, kFill), what);
}

/* The order matters: the failed init comes first, the calls between run in the state it leaves,
   and the deinit calls come last. */
static void CheckWithoutDevice(HMODULE dll) {
  const NoArgFn init = (NoArgFn)Resolve(dll, "VeskCommandInit");
  const NoArgFn deinit = (NoArgFn)Resolve(dll, "VeskCommandDeInit");
  const NoArgFn count = (NoArgFn)Resolve(dll, "VeskCommandGetNumOfSupportedCommands");
  const GetAllCommandsFn all = (GetAllCommandsFn)Resolve(dll, "VeskCommandGetAllCommands");
  const TextFn name = (TextFn)Resolve(dll, "VeskCommandGetCommandName");
  const TextFn invoke = (TextFn)Resolve(dll, "VeskCommandInvoke");
  const InvokeParamFn invokeParam = (InvokeParamFn)Resolve(dll, "VeskCommandInvokeParam");
  const InvokeBufferFn invokeBuffer = (InvokeBufferFn)Resolve(dll, "VeskCommandInvokeBuffer");
  const BytesFn response = (BytesFn)Resolve(dll, "VeskCommandGetResponseBuffer");
  const SizeFn responseSize = (SizeFn)Resolve(dll, "VeskCommandGetResponseBufferSize");
  const uint32_t kCodeVersions = 0x0400001Au;
  const uint8_t request[12] = {0};
  uint32_t codes[4] = {kFill, kFill, kFill, kFill};
  uint32_t types[4] = {kFill, kFill, kFill, kFill};
  uint32_t received = kFill;
  uint8_t bytes[64];
  char text[64];

  /* CheckExportTable has already counted the missing name, so nothing is reported again. */
  if (init == NULL || deinit == NULL || count == NULL || all == NULL || name == NULL ||
      invoke == NULL || invokeParam == NULL || invokeBuffer == NULL || response == NULL ||
      responseSize == NULL) {
    return;
  }

  CheckStatus(init(), VESK_STATUS_FAILURE, "VeskCommandInit");
  CheckStatus(count(), 0, "VeskCommandGetNumOfSupportedCommands");

  /* Having no commands to list still counts as success, unlike the name lookup below, which
     rejects the code as a bad argument. */
  CheckStatus(all(codes, types, 4), VESK_STATUS_SUCCESS, "VeskCommandGetAllCommands");
  Check(codes[0] == kFill && types[0] == kFill, "VeskCommandGetAllCommands writes nothing");

  /* One fill serves the next three calls, since none of them may write; a stray write by any of
     them shows in the single check after the last. */
  memset(text, kFill, sizeof text);
  CheckStatus(name(kCodeVersions, text, sizeof text), VESK_STATUS_BAD_ARGUMENT,
              "VeskCommandGetCommandName");
  CheckStatus(invoke(kCodeVersions, text, sizeof text), VESK_STATUS_NOTHING, "VeskCommandInvoke");
  CheckStatus(invokeParam(kCodeVersions, text, sizeof text, NULL, 0), VESK_STATUS_NOTHING,
              "VeskCommandInvokeParam");
  Check(AllBytes((const uint8_t*)text, sizeof text, kFill), "text buffer left untouched");

  /* This fill serves two opposite checks: VeskCommandInvokeBuffer must leave it intact, and
     VeskCommandGetResponseBuffer must then turn the same bytes to zero. */
  memset(bytes, kFill, sizeof bytes);
  CheckStatus(invokeBuffer(request, sizeof request, bytes, sizeof bytes, &received),
              VESK_STATUS_NOTHING, "VeskCommandInvokeBuffer");
  Check(AllBytes(bytes, sizeof bytes, kFill) && received == kFill,
        "VeskCommandInvokeBuffer leaves its buffers untouched");

  CheckStatus(response(kCodeVersions, bytes, sizeof bytes), VESK_STATUS_BAD_ARGUMENT,
              "VeskCommandGetResponseBuffer");
  Check(AllBytes(bytes, sizeof bytes, 0), "VeskCommandGetResponseBuffer zeroes its buffer");
  CheckStatus(responseSize(kCodeVersions), 0, "VeskCommandGetResponseBufferSize");

  CheckRecordExport(dll, "GetLocalSystemAccountC", 84);
  CheckRecordExport(dll, "GetCodeVersionsC", 525);
  CheckRecordExport(dll, "GetInterfaceVersionC", 16);
  CheckRecordExport(dll, "FwuGetVersionC", 52);

  /* Deinit must succeed although init failed, and again when repeated. */
  CheckStatus(deinit(), VESK_STATUS_SUCCESS, "VeskCommandDeInit");
  CheckStatus(deinit(), VESK_STATUS_SUCCESS, "VeskCommandDeInit, twice");
}

/* What the file's properties show: the version and the product name. */
static void CheckVersionResource(HMODULE dll) {
  char path[MAX_PATH];
  /* VerQueryValueA returns pointers into this block, not copies, so it must outlive fixed and
     product. */
  static char info[8192];
  VS_FIXEDFILEINFO* fixed = NULL;
  char* product = NULL;
  UINT length = 0;
  DWORD handle = 0;
  DWORD size;
  /* Each half packs two 16-bit numbers: version 1.2.3 gives 0x00010002 here and 0x00030000 in
     wantLs, whose low word, the fourth number, must be 0. */
  const DWORD wantMs =
      ((DWORD)VESK_EXPECTED_VERSION_MAJOR << 16) | (DWORD)VESK_EXPECTED_VERSION_MINOR;
  const DWORD wantLs = (DWORD)VESK_EXPECTED_VERSION_PATCH << 16;

  /* The path comes from the loaded module, not the command line, so a bare name found through the
     search path still leads to the right file. */
  if (GetModuleFileNameA(dll, path, sizeof path) == 0) {
    Check(0, "GetModuleFileName of the DLL");
    return;
  }
  size = GetFileVersionInfoSizeA(path, &handle);
  /* The size is tested first, so the read never runs with more than info can hold. */
  if (size == 0 || size > sizeof info || !GetFileVersionInfoA(path, 0, size, info)) {
    Check(0, "the DLL has a version resource");
    return;
  }
  Check(VerQueryValueA(info, "\\", (void**)&fixed, &length) && fixed != NULL &&
            fixed->dwFileVersionMS == wantMs && fixed->dwFileVersionLS == wantLs,
        "file version matches the project version");
  /* 040904B0 is the string table for US English (0409) in Unicode (04B0); a resource compiled
     under another language or code page would not be found. */
  Check(
      VerQueryValueA(info, "\\StringFileInfo\\040904B0\\ProductName", (void**)&product, &length) &&
          product != NULL && strcmp(product, "VeskCommands") == 0,
      "product name VeskCommands");
}

int main(int argc, char** argv) {
  /* A bare name leaves the choice of folder to the Windows DLL search order. */
  const char* file = argc > 1 ? argv[1] : "VeskCommands.dll";
  HMODULE dll = LoadLibraryA(file);
  if (dll == NULL) {
    printf("FAIL: LoadLibrary(\"%s\"): error %lu\n", file, (unsigned long)GetLastError());
    return 1;
  }
  CheckExportTable(dll);
  CheckWithoutDevice(dll);
  CheckVersionResource(dll);
  FreeLibrary(dll);

  if (failures != 0) {
    printf("%d loader checks failed\n", failures);
    return 1;
  }
  printf("%s: %d exports resolved and checked without a VESK device\n", file, kExportCount);
  return 0;
}

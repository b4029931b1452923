/*
 * The checks that need the test driver's own view: time-outs measured on the clock, the
 * reconnect that follows them (the driver counts opens of its client device), a late reply, a
 * helper that dies while it owes a reply, and no helper at all. Each case loads VeskCommands.dll
 * afresh, so that every case starts with the library's process state unset, and runs its own
 * helper.
 *
 *   vesk_wine_checks PROFILE_FOLDER
 *
 * PROFILE_FOLDER holds the cases' profile files (a Windows path). Exit status 0 when every
 * case holds; each prints one line.
 */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

#include "VeskCommands.h"
#include "control_client.h"

typedef uint32_t(VESK_CALL* NoArgFn)(void);
typedef uint32_t(VESK_CALL* InvokeFn)(uint32_t, char*, uint32_t);

typedef struct Case {
  const char* name;
  const wchar_t* profile; /* the helper's profile, a file of PROFILE_FOLDER or builtin:NAME;
                             NULL: no helper */
  uint32_t lateMs;        /* the helper's reply delay */
  uint32_t init;          /* what VeskCommandInit returns */
  uint32_t code;          /* the command run once Init is done; 0: none */
  uint32_t status;        /* its status */
  DWORD minMs, maxMs;     /* how long it takes */
  int reconnects;         /* the next command succeeds on a new connection */
  DWORD killMs;           /* the helper is killed this long into the command; 0: never */
} Case;

/* In timeouts.json the code-versions query's first write never completes and the
 * interface-version query's first reply never comes. */
static const Case kCases[] = {
    {"default firmware: Init 0 and a query", L"builtin:default", 0, 0, 0x0400001A, 0, 0, 10000, 0,
     0},
    {"write time-out: 2068 after about 2 s, then a reconnect", L"timeouts.json", 0, 0, 0x0400001A,
     2068, 1500, 5000, 1, 0},
    {"read time-out: 2068 after about 20 s, then a reconnect", L"timeouts.json", 0, 0, 0x04000000,
     2068, 18000, 26000, 1, 0},
    {"late reply (3 s) within the read time-out", L"builtin:default", 3000, 0, 0x0400001A, 0, 2500,
     7000, 0, 0},
    /* The reply would come 6 s after the write; the helper dies after 1 s, and the read fails
     * once Wine has closed its handles: well before the read time-out. */
    {"helper killed while it owes a reply: 2068 once it is gone, not at the time-out",
     L"builtin:default", 6000, 0, 0x0400001A, 2068, 500, 15000, 0, 1000},
    {"no helper: Init 1 at once", NULL, 0, 1, 0, 0, 0, 10000, 0, 0},
};

enum { kTextSize = 16384, kHelperWaitMs = 30000 };

static wchar_t folder[MAX_PATH];
static char text[kTextSize];

/* This program's folder, with a trailing backslash. */
static BOOL OwnFolder(void) {
  wchar_t* slash;
  const DWORD length = GetModuleFileNameW(NULL, folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return FALSE;
  slash = wcsrchr(folder, L'\\');
  if (slash == NULL) return FALSE;
  slash[1] = L'\0';
  return TRUE;
}

static HANDLE StartHelper(const Case* c, const wchar_t* profiles) {
  wchar_t command[3 * MAX_PATH];
  wchar_t late[32] = L"";
  const wchar_t* separator = wcsncmp(c->profile, L"builtin:", 8) == 0 ? NULL : L"\\";
  STARTUPINFOW startup;
  PROCESS_INFORMATION process;
  if (c->lateMs != 0) swprintf(late, 32, L"--late %lu ", (unsigned long)c->lateMs);
  if (swprintf(command, sizeof command / sizeof command[0],
               L"\"%lsvesk_firmware_helper.exe\" %ls\"%ls%ls%ls\"", folder, late,
               separator != NULL ? profiles : L"", separator != NULL ? separator : L"",
               c->profile) < 0) {
    return NULL;
  }
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessW(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    return NULL;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

static void StopHelper(HANDLE process) {
  if (!VeskTestStop(kHelperWaitMs) ||
      WaitForSingleObject(process, kHelperWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
    VeskTestWaitAttached(FALSE, kHelperWaitMs);
  }
  CloseHandle(process);
}

typedef struct Killer {
  HANDLE process;
  DWORD afterMs;
} Killer;

static DWORD WINAPI Kill(void* argument) {
  const Killer* killer = (const Killer*)argument;
  Sleep(killer->afterMs);
  TerminateProcess(killer->process, 1);
  return 0;
}

static DWORD Opens(void) {
  VeskTestState state;
  return VeskTestReadState(&state) ? state.opens : 0;
}

/* Runs one case on a freshly loaded DLL; NULL when it holds, else what went wrong. */
static const char* RunCase(const Case* c, HANDLE helper, DWORD* elapsed) {
  static char why[256];
  wchar_t path[MAX_PATH + 32];
  HMODULE dll;
  NoArgFn init, deinit;
  InvokeFn invoke;
  uint32_t status;
  DWORD start, opens;
  const char* failure = NULL;
  Killer killer;
  HANDLE killing = NULL;

  swprintf(path, sizeof path / sizeof path[0], L"%lsVeskCommands.dll", folder);
  dll = LoadLibraryW(path);
  if (dll == NULL) return "VeskCommands.dll does not load";
  init = (NoArgFn)(void (*)(void))GetProcAddress(dll, "VeskCommandInit");
  deinit = (NoArgFn)(void (*)(void))GetProcAddress(dll, "VeskCommandDeInit");
  invoke = (InvokeFn)(void (*)(void))GetProcAddress(dll, "VeskCommandInvoke");
  if (init == NULL || deinit == NULL || invoke == NULL) {
    FreeLibrary(dll);
    return "an export is missing";
  }
  start = GetTickCount();
  status = init();
  *elapsed = GetTickCount() - start;
  if (status != c->init) {
    snprintf(why, sizeof why, "VeskCommandInit returned %lu", (unsigned long)status);
    failure = why;
  } else if (c->code != 0) {
    killer.process = helper;
    killer.afterMs = c->killMs;
    if (c->killMs != 0) killing = CreateThread(NULL, 0, Kill, &killer, 0, NULL);
    if (c->killMs != 0 && killing == NULL) {
      failure = "no thread to kill the helper";
    } else {
      start = GetTickCount();
      status = invoke(c->code, text, sizeof text);
      *elapsed = GetTickCount() - start;
    }
    if (killing != NULL) {
      WaitForSingleObject(killing, INFINITE);
      CloseHandle(killing);
    }
    if (failure == NULL && status != c->status) {
      snprintf(why, sizeof why, "0x%08lX returned %lu", (unsigned long)c->code,
               (unsigned long)status);
      failure = why;
    }
  }
  if (failure == NULL && (*elapsed < c->minMs || *elapsed > c->maxMs)) {
    snprintf(why, sizeof why, "took %lu ms", (unsigned long)*elapsed);
    failure = why;
  }
  if (failure == NULL && c->reconnects) {
    opens = Opens();
    status = invoke(c->code, text, sizeof text);
    if (status != 0) {
      snprintf(why, sizeof why, "the next 0x%08lX returned %lu", (unsigned long)c->code,
               (unsigned long)status);
      failure = why;
    } else if (Opens() != opens + 1) {
      failure = "the next command did not open a new connection";
    }
  }
  deinit();
  FreeLibrary(dll);
  return failure;
}

int wmain(int argc, wchar_t** argv) {
  size_t i;
  int failures = 0;
  if (argc != 2) {
    fprintf(stderr, "usage: vesk_wine_checks PROFILE_FOLDER\n");
    return 2;
  }
  if (!OwnFolder()) return 1;
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    const Case* c = &kCases[i];
    HANDLE helper = NULL;
    DWORD elapsed = 0;
    const char* failure = NULL;
    if (!VeskTestWaitAttached(FALSE, kHelperWaitMs)) {
      failure = "a helper from before is still attached";
    } else if (c->profile != NULL) {
      helper = StartHelper(c, argv[1]);
      if (helper == NULL) {
        failure = "the helper does not start";
      } else if (!VeskTestWaitAttached(TRUE, kHelperWaitMs)) {
        failure = "the helper did not attach";
      }
    }
    if (failure == NULL) failure = RunCase(c, helper, &elapsed);
    if (helper != NULL) StopHelper(helper);
    if (failure != NULL) {
      printf("FAIL %s: %s\n", c->name, failure);
      ++failures;
    } else {
      printf("ok   %s (%lu ms)\n", c->name, (unsigned long)elapsed);
    }
    fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}

// The test programs' main() in Windows builds: the tests run on a thread of their own, and
// the process exits once every other thread has ended by itself.
//
// GoogleTest on Windows gives each thread that uses its thread-local values (SCOPED_TRACE,
// the result reporter) a watcher thread that waits for that thread to end. Were the tests
// run on the main thread, the watcher would still be waiting when the process exits, and
// Wine now and then crashes with SIGSEGV while it kills such a thread at exit, after every
// test has passed. With the tests on their own thread the watcher sees it end and returns.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: tlhelp32.h relies on its types.
#include <tlhelp32.h>

namespace {

struct Run {
  int argc;
  char** argv;
  int result;
};

DWORD WINAPI RunTests(void* parameter) {
  Run* run = static_cast<Run*>(parameter);
  testing::InitGoogleTest(&run->argc, run->argv);
  run->result = RUN_ALL_TESTS();
  return 0;
}

// Waits a bounded time for every other thread of the process to end.
void WaitForOtherThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

}  // namespace

int main(int argc, char** argv) {
  Run run{argc, argv, 1};
  HANDLE thread = CreateThread(nullptr, 0, RunTests, &run, 0, nullptr);
  if (thread == nullptr) {
    RunTests(&run);
    return run.result;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  WaitForOtherThreads();
  return run.result;
}

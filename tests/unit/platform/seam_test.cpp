// The process-wide seam: which instance is called, and the watching decorator made from the
// call list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/watched_win32.h"
#include "platform/win32_api.h"
#include "sim/win32/stand_in.h"

namespace vesk {
namespace {

using namespace win32;

TEST(PlatformSeam, OverridesNestAndRestore) {
  Win32Api& platform = PlatformApi();
  EXPECT_EQ(&Api(), &platform);
  SimWin32 outer;
  {
    ScopedApiOverride useOuter(outer);
    EXPECT_EQ(&Api(), &outer);
    SimWin32 inner;
    {
      ScopedApiOverride useInner(inner);
      EXPECT_EQ(&Api(), &inner);
    }
    EXPECT_EQ(&Api(), &outer);
  }
  EXPECT_EQ(&Api(), &platform);
}

// Records what WatchedWin32 shows it: waits before and after, closes before, events made.
struct Watcher {
  static constexpr uint32_t kWatchedBefore =
      CallBit(Call::kWaitForSingleObject) | CallBit(Call::kCloseHandle);
  static constexpr uint32_t kWatchedAfter =
      CallBit(Call::kWaitForSingleObject) | CallBit(Call::kCreateEventW);

  void Before(CallTag<Call::kWaitForSingleObject>, HANDLE handle, DWORD milliseconds) {
    seen.push_back("wait " + std::to_string(milliseconds) +
                   (handle == event ? " on the event" : ""));
  }
  void After(CallTag<Call::kWaitForSingleObject>, DWORD result, HANDLE, DWORD) {
    seen.push_back("waited " + std::to_string(result));
  }
  void Before(CallTag<Call::kCloseHandle>, HANDLE handle) {
    seen.push_back(handle == event ? "close the event" : "close another");
  }
  void After(CallTag<Call::kCreateEventW>, HANDLE result, SECURITY_ATTRIBUTES*, BOOL, BOOL,
             const WCHAR*) {
    event = result;
    seen.push_back("made an event");
  }

  HANDLE event = nullptr;
  std::vector<std::string> seen;
};

TEST(PlatformSeam, WatchedCallsAreShownAndNothingIsChanged) {
  SimWin32 machine([] { return nullptr; });
  Watcher watcher;
  WatchedWin32<Watcher> watched(machine, watcher);
  HANDLE event = watched.CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(watched.WaitForSingleObject(event, 5), WAIT_OBJECT_0);
  EXPECT_EQ(watched.WaitForSingleObject(event, 5), WAIT_TIMEOUT) << "an auto-reset event";
  // A failed call's error is the caller's to fetch: the watcher calls nothing in between.
  EXPECT_EQ(watched.WaitForSingleObject(nullptr, 5), WAIT_FAILED);
  EXPECT_EQ(watched.GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(watched.CloseHandle(event));
  // An unwatched call passes unseen.
  EXPECT_EQ(watched.LocalFree(watched.LocalAlloc(LPTR, 8)), nullptr);
  EXPECT_EQ(watcher.seen,
            (std::vector<std::string>{"made an event", "wait 5 on the event", "waited 0",
                                      "wait 5 on the event", "waited 258", "wait 5",
                                      "waited " + std::to_string(WAIT_FAILED), "close the event"}));
  EXPECT_EQ(machine.OpenHandles(), 0u);
  EXPECT_EQ(machine.LiveAllocations(), 0u);
}

}  // namespace
}  // namespace vesk

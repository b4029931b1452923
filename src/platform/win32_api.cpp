#include "platform/win32_api.h"

#include <cstring>

namespace vesk::win32 {
namespace {

Win32Api* gOverride = nullptr;

const char* const kCallNames[] = {
#define VESK_CALL_NAME(Ret, Name, Params, Args, Failure, Releases) #Name,
    VESK_WIN32_CALLS(VESK_CALL_NAME)
#undef VESK_CALL_NAME
};
static_assert(sizeof kCallNames / sizeof kCallNames[0] == kCallCount, "one name per call");

}  // namespace

const char* CallName(Call call) {
  const int i = static_cast<int>(call);
  return i >= 0 && i < kCallCount ? kCallNames[i] : "?";
}

// *call is written only on an exact, case-sensitive match: "readfile" finds nothing.
bool CallFromName(const char* name, Call* call) {
  if (name == nullptr) return false;
  for (int i = 0; i < kCallCount; ++i) {
    if (std::strcmp(kCallNames[i], name) == 0) {
      *call = static_cast<Call>(i);
      return true;
    }
  }
  return false;
}

Win32Api* ApiOverride() {
  return gOverride;
}

// Overrides nest through the returned pointer, so they must be undone in reverse order.
Win32Api* SetApiOverride(Win32Api* api) {
  Win32Api* const previous = gOverride;
  gOverride = api;
  return previous;
}

}  // namespace vesk::win32

// The Win32 calls that the device client makes, as one interface with Win32's own shapes.
// On Windows the process instance forwards each call to the system; elsewhere it is the
// portable stand-in that serves a simulated firmware device. Tests and the capture feature
// put their own instance (usually a ForwardingWin32 decorator) in front of it.
#pragma once

#include "platform/win32_calls.h"

namespace vesk::win32 {

// The calls of win32_calls.h as one interface. On Windows the process instance forwards
// each to the system; elsewhere it is the portable stand-in.
class Win32Api {
 public:
  virtual ~Win32Api() = default;

#define VESK_DECLARE_CALL(Ret, Name, Params, Args, Failure, Releases) virtual Ret Name Params = 0;
  VESK_WIN32_CALLS(VESK_DECLARE_CALL)
#undef VESK_DECLARE_CALL
};

// Forwards every call to another instance: a decorator derives from it and overrides only
// what it watches or changes.
class ForwardingWin32 : public Win32Api {
 public:
  explicit ForwardingWin32(Win32Api& inner) : inner_(inner) {}
  // Not copied: a decorator in front of another takes it as a Win32Api&.
  ForwardingWin32(const ForwardingWin32&) = delete;
  ForwardingWin32& operator=(const ForwardingWin32&) = delete;

#define VESK_FORWARD_CALL(Ret, Name, Params, Args, Failure, Releases) \
  Ret Name Params override {                                          \
    return inner_.Name Args;                                          \
  }
  VESK_WIN32_CALLS(VESK_FORWARD_CALL)
#undef VESK_FORWARD_CALL

 protected:
  Win32Api& inner() {
    return inner_;
  }

 private:
  Win32Api& inner_;
};

// The platform's own instance, for the life of the process: the system binding
// (platform/windows) or the stand-in serving simulated devices (sim/win32), whichever the
// build links.
Win32Api& PlatformApi();

// Puts another instance in front of the platform's, process-wide, and returns the previous
// override (null for none). Null removes the override. The instance must outlive its use.
Win32Api* SetApiOverride(Win32Api* api);
// The installed override, or null.
Win32Api* ApiOverride();

// The instance the device client calls: the installed override if there is one, else the
// platform's own.
inline Win32Api& Api() {
  Win32Api* const override = ApiOverride();
  return override != nullptr ? *override : PlatformApi();
}

// The system's description of an error code, as the platform words it (usually ending in a
// line break), through Api(); empty when it has none. The text lives in one buffer shared by
// every caller, until the next call.
const char* SystemErrorText(int32_t code);

// Serves another instance while the object lives, then restores the previous one.
class ScopedApiOverride {
 public:
  explicit ScopedApiOverride(Win32Api& api) : previous_(SetApiOverride(&api)) {}
  ~ScopedApiOverride() { SetApiOverride(previous_); }
  ScopedApiOverride(const ScopedApiOverride&) = delete;
  ScopedApiOverride& operator=(const ScopedApiOverride&) = delete;

 private:
  Win32Api* previous_;
};

}  // namespace vesk::win32

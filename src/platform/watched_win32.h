// A decorator that shows calls of the list to a watcher and changes nothing: the watched
// calls before they are forwarded, with their arguments, and after, with their result too.
// It calls nothing of the inner instance in between, so the caller's GetLastError still
// reports the forwarded call.
//
// A watcher names what it watches as sets of CallBit(call), and has for each such call
//   void Before(CallTag<Call::kName>, the call's parameters)           in kWatchedBefore
//   void After(CallTag<Call::kName>, its result, the call's parameters) in kWatchedAfter
// A watched call without its hook does not compile.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"

namespace vesk::win32 {

template <Call C>
struct CallTag {};

constexpr uint32_t CallBit(Call call) {
  return 1u << static_cast<int>(call);
}
static_assert(kCallCount <= 32, "a set of calls fits 32 bits");

template <typename Watcher>
class WatchedWin32 : public ForwardingWin32 {
 public:
  WatchedWin32(Win32Api& inner, Watcher& watcher) : ForwardingWin32(inner), watcher_(watcher) {}

#define VESK_WATCHED_CALL(Ret, Name, Params, Args, Failure, Releases)                    \
  Ret Name Params override {                                                             \
    constexpr Call kCall = Call::k##Name;                                                \
    if constexpr (Watched(Watcher::kWatchedBefore, kCall)) Before<kCall>{watcher_} Args; \
    const Ret result = inner().Name Args;                                                \
    if constexpr (Watched(Watcher::kWatchedAfter, kCall)) {                              \
      After<kCall, Ret>{watcher_, result} Args;                                          \
    }                                                                                    \
    return result;                                                                       \
  }
  VESK_WIN32_CALLS(VESK_WATCHED_CALL)
#undef VESK_WATCHED_CALL

 private:
  static constexpr bool Watched(uint32_t calls, Call call) {
    return (calls & CallBit(call)) != 0;
  }

  // Put in front of a call's argument list, they hand it to the watcher with the tag.
  template <Call C>
  struct Before {
    Watcher& watcher;
    template <typename... A>
    void operator()(A&&... arguments) const {
      watcher.Before(CallTag<C>{}, arguments...);
    }
  };
  template <Call C, typename R>
  struct After {
    Watcher& watcher;
    R result;
    template <typename... A>
    void operator()(A&&... arguments) const {
      watcher.After(CallTag<C>{}, result, arguments...);
    }
  };

  Watcher& watcher_;
};

}  // namespace vesk::win32

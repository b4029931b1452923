// The process instance on Windows: every call goes straight to the system.
#include "platform/win32_api.h"

namespace vesk::win32 {
namespace {

class SystemWin32 final : public Win32Api {
 public:
#define VESK_SYSTEM_CALL(Ret, Name, Params, Args, Failure, Releases) \
  Ret Name Params override {                                         \
    return ::Name Args;                                              \
  }
  VESK_WIN32_CALLS(VESK_SYSTEM_CALL)
#undef VESK_SYSTEM_CALL
};

}  // namespace

Win32Api& PlatformApi() {
  // Never destroyed, so that exports called at process exit still find it.
  static SystemWin32& api = *new SystemWin32;
  return api;
}

}  // namespace vesk::win32

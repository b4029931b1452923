// Off Windows the process instance is the stand-in, serving the process device.
#include "sim_win32.h"

namespace vesk::win32 {

Win32Api& PlatformApi() {
  static SimWin32 api;
  return api;
}

}  // namespace vesk::win32

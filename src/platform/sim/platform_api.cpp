// Off Windows the process instance is the stand-in, serving the process device.
#include "sim_win32.h"

namespace vesk::win32 {

Win32Api& PlatformApi() {
  // Never destroyed: a host may still call the exports from an atexit handler or a static
  // destructor, after function-local statics built later are gone.
  static SimWin32& api = *new SimWin32;
  return api;
}

}  // namespace vesk::win32
